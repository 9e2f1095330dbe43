#pragma once

// What the inspector's tests share: the program, reading back the files it
// writes, and the demo archive's folder.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framebuffer.hpp"
#include "support/process.hpp"

namespace vh::test {

inline const char* res_program() { return VH_RES_PROGRAM; }

inline ProcessResult run_res(const std::vector<std::string>& args, const std::string& cwd) {
    return run_process(res_program(), args, cwd);
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string read_text(const std::string& path) {
    const auto bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

// A PNG as libpng reads it without any transformation: for a palette image
// the stored indices, the palette (0x00RRGGBB) and the transparency entries.
struct StoredPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = -1;
    std::vector<std::uint8_t> samples;  // rows one after another
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> alpha;    // tRNS entries; empty when absent
};

inline StoredPng read_stored_png(const std::string& path) {
    StoredPng png;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        ADD_FAILURE() << "cannot open " << path;
        return png;
    }
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(reader);
    if (setjmp(png_jmpbuf(reader))) {
        ADD_FAILURE() << "libpng cannot read " << path;
        png_destroy_read_struct(&reader, &info, nullptr);
        return StoredPng{};
    }
    png_init_io(reader, file.get());
    png_read_png(reader, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png.width = png_get_image_width(reader, info);
    png.height = png_get_image_height(reader, info);
    png.bit_depth = png_get_bit_depth(reader, info);
    png.colour_type = png_get_color_type(reader, info);
    const png_size_t row_bytes = png_get_rowbytes(reader, info);
    png_bytepp rows = png_get_rows(reader, info);
    for (std::uint32_t y = 0; y < png.height; ++y) png.samples.insert(png.samples.end(), rows[y], rows[y] + row_bytes);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(reader, info, &colours, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            png.palette.push_back(std::uint32_t{colours[i].red} << 16 | std::uint32_t{colours[i].green} << 8 |
                                  colours[i].blue);
        }
    }
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    if (png_get_tRNS(reader, info, &alpha, &alpha_count, nullptr) != 0 && alpha) {
        png.alpha.assign(alpha, alpha + alpha_count);
    }
    png_destroy_read_struct(&reader, &info, nullptr);
    return png;
}

// An RGB PNG back as a framebuffer of 0x00RRGGBB pixels.
inline Framebuffer read_rgb_png(const std::string& path) {
    const StoredPng png = read_stored_png(path);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.bit_depth, 8);
    Framebuffer frame(png.width, png.height);
    if (png.samples.size() != frame.pixels.size() * 3) {
        ADD_FAILURE() << "unexpected sample count in " << path;
        return frame;
    }
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        frame.pixels[i] = std::uint32_t{png.samples[3 * i]} << 16 | std::uint32_t{png.samples[3 * i + 1]} << 8 |
                          png.samples[3 * i + 2];
    }
    return frame;
}

// The folder of the demo archive the build wrote.
inline std::string demo_folder() {
    const std::string path = VH_DEMO_ARCHIVE;
    return path.substr(0, path.rfind('/'));
}

}  // namespace vh::test
