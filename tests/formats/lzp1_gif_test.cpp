// The LZP1 code stream is GIF's LZW with 8-bit literals. These tests check
// the decoder and the encoder against an independent GIF codec: its encoder's
// code streams must decode to the same pixels here, and our encoder's 12-bit
// streams must decode to the same pixels there.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "formats/lzp1.hpp"
#include "formats/lzp1_writer.hpp"
#include "support/printers.hpp"

namespace vh {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Picture {
    std::string name;
    std::uint32_t width;
    std::uint32_t height;
    Bytes pixels;
};

// --- GIF in memory through the GIF library ----------------------------------

int append_output(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

struct Reader {
    const Bytes* bytes;
    std::size_t at;
};

int read_input(GifFileType* gif, GifByteType* data, int size) {
    auto* in = static_cast<Reader*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), in->bytes->size() - in->at);
    std::memcpy(data, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

// A GIF of `picture` written by the library's encoder, with a 256-colour map
// so that its LZW literals are 8 bits wide.
Bytes library_encode(const Picture& picture) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, append_output, &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int k = 0; k < 256; ++k) map->Colors[k] = {GifByteType(k), GifByteType(k), GifByteType(k)};
    const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    Bytes row(picture.width);
    for (int y = 0; ok && y < h; ++y) {
        std::copy_n(picture.pixels.begin() + std::ptrdiff_t{y} * w, w, row.begin());
        ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
    }
    EXPECT_TRUE(ok) << GifErrorString(gif->Error);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK) << GifErrorString(error);
    GifFreeMapObject(map);
    return out;
}

// The pixels the library's decoder reads from `gif`, or nothing when it fails.
std::optional<Bytes> library_decode(const Bytes& gif_bytes) {
    Reader reader{&gif_bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_input, &error);
    if (gif == nullptr) return std::nullopt;
    std::optional<Bytes> pixels;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage& image = gif->SavedImages[0];
        const std::size_t n = std::size_t(image.ImageDesc.Width) * std::size_t(image.ImageDesc.Height);
        pixels.emplace(image.RasterBits, image.RasterBits + n);
    }
    DGifCloseFile(gif, &error);
    return pixels;
}

// The LZW code stream of the only image in a GIF: its data sub-blocks joined.
Bytes lzw_data_of(const Bytes& gif) {
    std::size_t at = 13;
    if (gif[10] & 0x80) at += 3u << ((gif[10] & 7) + 1);  // global colour map
    auto skip_sub_blocks = [&] {
        while (gif.at(at) != 0) at += gif[at] + 1u;
        ++at;
    };
    while (gif.at(at) == 0x21) {  // extensions
        at += 2;
        skip_sub_blocks();
    }
    EXPECT_EQ(gif.at(at), 0x2C) << "image descriptor";
    const std::uint8_t flags = gif.at(at + 9);
    at += 10;
    if (flags & 0x80) at += 3u << ((flags & 7) + 1);  // local colour map
    EXPECT_EQ(gif.at(at), 8) << "literal width";
    ++at;
    Bytes codes;
    while (gif.at(at) != 0) {
        const auto block = std::span(gif).subspan(at + 1, gif[at]);
        codes.insert(codes.end(), block.begin(), block.end());
        at += gif[at] + 1u;
    }
    return codes;
}

// A GIF around an LZW code stream with 8-bit literals.
Bytes gif_around(std::uint32_t width, std::uint32_t height, const Bytes& codes) {
    Bytes g = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&](std::uint32_t v) { g.insert(g.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    put16(width);
    put16(height);
    g.insert(g.end(), {0xF7, 0, 0});  // a 256-entry global colour map follows
    for (int k = 0; k < 256; ++k) g.insert(g.end(), {std::uint8_t(k), std::uint8_t(k), std::uint8_t(k)});
    g.push_back(0x2C);
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    g.push_back(0);
    g.push_back(8);
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const auto block = std::span(codes).subspan(at, std::min<std::size_t>(255, codes.size() - at));
        g.push_back(static_cast<std::uint8_t>(block.size()));
        g.insert(g.end(), block.begin(), block.end());
    }
    g.insert(g.end(), {0, 0x3B});
    return g;
}

Bytes lzp1_around(std::uint32_t width, std::uint32_t height, const Bytes& codes) {
    Bytes file = lzp1_header(width, height, {});
    file.insert(file.end(), codes.begin(), codes.end());
    return file;
}

// --- Pictures ---------------------------------------------------------------

Picture picture(std::string name, std::uint32_t width, std::uint32_t height, auto pixel) {
    Picture p{std::move(name), width, height, Bytes(std::size_t{width} * height)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) p.pixels[x + std::size_t{y} * width] = pixel(x, y);
    return p;
}

std::vector<Picture> pictures() {
    std::mt19937 random(11);
    auto noise = [&](std::uint32_t, std::uint32_t) { return std::uint8_t(random()); };
    auto four_values = [&](std::uint32_t, std::uint32_t) { return std::uint8_t(random() % 4); };
    auto flat = [](std::uint32_t, std::uint32_t) { return std::uint8_t(200); };
    auto gradient = [](std::uint32_t x, std::uint32_t y) { return std::uint8_t((x + 2 * y) / 3); };
    auto stripes = [](std::uint32_t x, std::uint32_t) { return std::uint8_t(x / 5 % 7); };
    std::vector<Picture> all;
    // Noise needs about one code per pixel, so these cross the points where
    // codes widen to 10, 11 and 12 bits and where the dictionary fills up.
    for (std::uint32_t n : {1u, 2u, 250u, 253u, 254u, 255u, 256u, 510u, 1030u, 2050u, 4100u,
                            8200u, 20000u})
        all.push_back(picture("noise " + std::to_string(n), n, 1, noise));
    all.push_back(picture("noise 300 x 200", 300, 200, noise));
    all.push_back(picture("four values 256 x 256", 256, 256, four_values));
    all.push_back(picture("flat 640 x 480", 640, 480, flat));
    all.push_back(picture("flat 1 x 5000", 1, 5000, flat));
    all.push_back(picture("gradient 1024 x 96", 1024, 96, gradient));
    all.push_back(picture("stripes 333 x 77", 333, 77, stripes));
    return all;
}

TEST(Lzp1GifTest, DecodesTheGifLibrarysCodeStreams) {
    for (const Picture& p : pictures()) {
        const Bytes gif = library_encode(p);
        ASSERT_EQ(library_decode(gif), p.pixels) << p.name << ": the library disagrees with itself";
        const auto image = decode_lzp1(lzp1_around(p.width, p.height, lzw_data_of(gif)));
        ASSERT_TRUE(image) << p.name << ": " << image.error().message;
        EXPECT_EQ(image->pixels, p.pixels) << p.name;
    }
}

TEST(Lzp1GifTest, TwelveBitStreamsDecodeInTheGifLibrary) {
    Lzp1WriteOptions options;
    options.max_code_width = 12;
    for (const Picture& p : pictures()) {
        const Bytes codes = encode_lzp1_codes(p.pixels, options);
        EXPECT_EQ(library_decode(gif_around(p.width, p.height, codes)), p.pixels) << p.name;
        const auto image = decode_lzp1(lzp1_around(p.width, p.height, codes));
        ASSERT_TRUE(image) << p.name << ": " << image.error().message;
        EXPECT_EQ(image->pixels, p.pixels) << p.name;
    }
}

}  // namespace
}  // namespace vh
