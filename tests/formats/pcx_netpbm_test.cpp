/*
 * Compares `decode_texture` with netpbm as an independent reader of PCX files. A generated picture
 * goes as PPM through `ppmtopcx`, and the resulting PCX is read once by `pcxtoppm` and once by the
 * decoder; both must give the same colours. The intermediate files live in a temporary folder and
 * are overwritten for each case.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "formats/pcx.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

// Finds a program on the search path; empty when it is not installed.
std::string find_tool(const std::string& name) {
    // `getenv` gives null when the variable is unset; the stream is then empty and no folder is
    // tried. Otherwise the first match in path order wins.
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const auto candidate = std::filesystem::path(folder) / name;
        // An empty entry, as in `a::b`, is skipped, since joined with the name it would point into
        // the current folder.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct RgbImage {
    std::uint32_t width = 0, height = 0;
    std::vector<Rgb> pixels;
};

std::string to_ppm(const RgbImage& img) {
    // The newline after 255 ends the header, and the raw bytes follow at once, three per pixel.
    std::string out = "P6\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n255\n";
    for (const Rgb& p : img.pixels) out += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
    return out;
}

// Reads a binary PPM with a maximum of 255, as pcxtoppm writes it.
RgbImage from_ppm(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string magic;
    unsigned maxval = 0;
    RgbImage img;
    in >> magic >> img.width >> img.height >> maxval;
    // Exactly one byte of white space separates the header from the pixels. Skipping more would
    // swallow a first pixel byte of 10 or 32.
    in.get();
    if (magic != "P6" || maxval != 255) return {};
    std::string data(std::size_t{img.width} * img.height * 3, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    // Short data gives a 0 x 0 image, like a wrong header, and the caller's width check then
    // fails.
    if (!in) return {};
    for (std::size_t i = 0; i < data.size(); i += 3) {
        img.pixels.push_back({static_cast<std::uint8_t>(data[i]), static_cast<std::uint8_t>(data[i + 1]),
                              static_cast<std::uint8_t>(data[i + 2])});
    }
    return img;
}

// A picture of `colours` different colours with long runs (across rows too),
// short runs and single pixels.
RgbImage test_picture(std::uint32_t width, std::uint32_t height, unsigned colours, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < colours; ++i) {
        // The second channel differs for each i below 256, so up to 256 colours are distinct.
        // `colours` must be at least 1, since it is also a divisor below.
        palette.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 53 + 11)});
    }
    RgbImage img{width, height, {}};
    for (unsigned i = 0; img.pixels.size() < std::size_t{width} * height; ++i) {
        // Every fifth run has 1 to 150 pixels and can exceed the 63 that one PCX run byte can
        // count; the others have 1 to 3.
        const std::size_t run = i % 5 == 0 ? 1 + random() % 150 : 1 + random() % 3;
        const Rgb colour = palette[i < colours ? i : random() % colours];  // every colour appears
        // The second condition cuts the last run, so the picture gets exactly width * height
        // pixels.
        for (std::size_t k = 0; k < run && img.pixels.size() < std::size_t{width} * height; ++k) {
            img.pixels.push_back(colour);
        }
    }
    return img;
}

// PCX files written by netpbm decode to the pixels netpbm itself reads back
// from them.
TEST(PcxFromNetpbm, DecodesLikeNetpbmReadsIt) {
    const std::string writer = find_tool("ppmtopcx");
    const std::string reader = find_tool("pcxtoppm");
    if (writer.empty() || reader.empty()) GTEST_SKIP() << "netpbm is not installed";

    struct Case {
        std::uint32_t width, height;
        unsigned colours;
        std::vector<std::string> options;
    } cases[] = {
        {37, 23, 200, {"-8bit"}},               // odd width: rows padded to an even stride
        {64, 40, 256, {"-8bit"}},               // every palette entry in use
        {5, 7, 3, {"-8bit"}},                   // few colours, forced to 8 bits per pixel
        {130, 3, 90, {"-8bit", "-xpos=12", "-ypos=5"}},  // the corner is not 0, 0
    };
    test::TempDir dir;
    unsigned seed = 1;
    for (const auto& c : cases) {
        const RgbImage original = test_picture(c.width, c.height, c.colours, seed++);
        const std::string ppm = dir.write("in.ppm", to_ppm(original));
        std::vector<std::string> args = c.options;
        args.push_back(ppm);
        const auto pcx = test::run_process(writer, args, dir.path().string());
        ASSERT_EQ(pcx.status, 0) << pcx.err;
        const std::string pcx_path = dir.write("out.pcx", pcx.out);
        const auto back = test::run_process(reader, {pcx_path}, dir.path().string());
        ASSERT_EQ(back.status, 0) << back.err;
        const RgbImage expected = from_ppm(back.out);
        ASSERT_EQ(expected.width, c.width);

        const std::vector<std::uint8_t> bytes(pcx.out.begin(), pcx.out.end());
        // Bytes 3 and 65 of a PCX header hold the bits per pixel and the number of planes. `at`
        // throws on a shorter file instead of reading past its end.
        ASSERT_EQ(bytes.at(3), 8) << "not an 8-bit PCX";
        ASSERT_EQ(bytes.at(65), 1) << "not a single-plane PCX";
        auto decoded = decode_texture(bytes);
        ASSERT_TRUE(decoded) << decoded.error().message;
        ASSERT_EQ(decoded->width, expected.width);
        ASSERT_EQ(decoded->height, expected.height);
        for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
            // Colours are compared and not indices, because the writer may order its palette in
            // its own way.
            const std::uint32_t colour = decoded->palette[decoded->pixels[i]];
            const Rgb rgb{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                          static_cast<std::uint8_t>(colour)};
            ASSERT_EQ(rgb, expected.pixels[i]) << c.width << " x " << c.height << ", pixel " << i;
        }
        // netpbm reads the same picture that went in.
        EXPECT_TRUE(expected.pixels == original.pixels);
    }
}

}  // namespace
}  // namespace vh
