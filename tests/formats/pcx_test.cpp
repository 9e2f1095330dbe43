#include <gtest/gtest.h>

#include <random>
#include <set>

#include "formats/lzp1_writer.hpp"
#include "formats/pcx.hpp"
#include "formats/pcx_writer.hpp"
#include "support/aircraft_fixtures.hpp"
#include "support/largest_allocation.hpp"
#include "support/printers.hpp"

namespace vh {
namespace {

using test::Bytes;
using test::image;

std::vector<std::uint8_t> ramp(std::size_t n) {
    std::vector<std::uint8_t> p(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(i * 37 / 5);
    return p;
}

TEST(PcxTexture, WrittenImagesDecodeUnchanged) {
    std::vector<std::uint8_t> runs(200, 0xC7);  // longer than one run, and above 0xC0
    runs[100] = 3;
    struct Case {
        IndexedImage img;
        PcxWriteOptions options;
    } cases[] = {
        {image(1, 1, {5}), {}},
        {image(5, 3, ramp(15)), {}},                        // odd width: one padding byte per row
        {image(4, 4, ramp(16)), {.stride = 9}},             // wide stride
        {image(7, 2, ramp(14)), {.xmin = 300, .ymin = 40}},  // the corner is not 0, 0
        {image(200, 1, runs), {}},
        {image(2048, 2, ramp(4096)), {.stride = 2048}},  // widest stride
        {image(1, 2048, ramp(2048)), {}},                // tallest picture
    };
    for (const auto& c : cases) {
        auto decoded = decode_texture(encode_pcx(c.img, c.options));
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(*decoded, c.img) << c.img.width << " x " << c.img.height;
    }
}

TEST(PcxTexture, RunsCrossRowsAndRowsAreCroppedToTheWidth) {
    const IndexedImage shape = image(3, 2, {0, 0, 0, 0, 0, 0});
    // Stride 4: each stored row's fourth byte is not part of the picture.
    auto cropped = decode_texture(test::pcx_with_data(shape, {1, 2, 3, 9, 4, 5, 6, 9}, {.stride = 4}));
    ASSERT_TRUE(cropped) << cropped.error().message;
    EXPECT_EQ(cropped->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));

    // One run of 5 fills row 0 and carries on into row 1; 0xC1 0xC8 is a
    // single byte of value 0xC8.
    auto crossing = decode_texture(test::pcx_with_data(shape, {0xC5, 7, 0xC1, 0xC8, 0xC2, 8}, {.stride = 4}));
    ASSERT_TRUE(crossing) << crossing.error().message;
    EXPECT_EQ(crossing->pixels, (std::vector<std::uint8_t>{7, 7, 7, 7, 0xC8, 8}));

    // Bytes between the pixel data and the palette marker are ignored.
    auto trailing = decode_texture(test::pcx_with_data(image(1, 1, {0}), {0xC3, 7, 0xC1, 0xC1, 1, 2}, {.stride = 3}));
    ASSERT_TRUE(trailing) << trailing.error().message;
    EXPECT_EQ(trailing->pixels, (std::vector<std::uint8_t>{7}));
}

TEST(PcxTexture, PaletteIsPackedRedGreenBlue) {
    Bytes pcx = encode_pcx(image(1, 1, {1}));
    const std::size_t entry1 = pcx.size() - 768 + 3;
    pcx[entry1] = 18;
    pcx[entry1 + 1] = 52;
    pcx[entry1 + 2] = 86;
    auto decoded = decode_texture(pcx);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->palette[1], 0x00123456u);
}

TEST(PcxTexture, BadFilesGiveTheirErrors) {
    const Bytes good = encode_pcx(image(3, 2, ramp(6)), {.stride = 4});
    auto patched = [&](std::size_t at, std::uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    auto header16 = [&](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        test::put16(b, at, v);
        return b;
    };
    const std::string kNotPcx = "expected an indexed PCX texture";
    const std::string kDims = "invalid PCX dimensions or palette";
    Bytes with_xmin = header16(4, 9);  // xmin 9 > xmax 2 + 1: width 0
    Bytes tall = good, zero_width = good;
    test::put16(tall, 10, 2048);  // ymax 2048: height 2049
    test::put16(zero_width, 4, 3);  // xmax + 1 = xmin
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"empty", {}, kNotPcx},
        {"three bytes", {0x0A, 0x05, 0x01}, kNotPcx},
        {"896 bytes", Bytes(good.begin(), good.begin() + 896), kNotPcx},
        {"manufacturer", patched(0, 0x0B), kNotPcx},
        {"version", patched(1, 0x03), kNotPcx},
        {"encoding", patched(2, 0x00), kNotPcx},
        {"bits per pixel", patched(3, 0x04), kNotPcx},
        {"planes", patched(65, 3), kNotPcx},
        {"height 2049", tall, kDims},
        {"stride 2049", header16(66, 2049), kDims},
        {"ymax below ymin", header16(6, 5), kDims},
        {"width 0", zero_width, kDims},
        {"width 0, xmin past xmax", with_xmin, kDims},
        {"wider than the stride", header16(66, 2), kDims},
        {"palette marker", patched(good.size() - 769, 13), kDims},
        {"no pixel data", test::pcx_with_data(image(1, 1, {0}), {}), "truncated PCX texture"},
        {"pixel data ends early", test::pcx_with_data(image(3, 2, ramp(6)), {1, 2, 0xC5, 3}, {.stride = 4}),
         "truncated PCX texture"},
        {"run header last", test::pcx_with_data(image(2, 1, {0, 0}), {4, 0xC1}), "truncated PCX run"},
        {"run of 0", test::pcx_with_data(image(1, 1, {0}), {0xC0, 7}), "invalid PCX run"},
        {"run one past the end", test::pcx_with_data(image(3, 2, ramp(6)), {1, 0xC8, 2}, {.stride = 4}),
         "invalid PCX run"},
    };
    for (const auto& c : cases) {
        auto decoded = decode_texture(c.bytes);
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error(), LoadError::invalid(c.message)) << c.what;
    }
}

TEST(PcxTexture, SmallestFiles) {
    // 897 bytes is a header and palette without pixel data.
    const Bytes empty = test::pcx_with_data(image(1, 1, {0}), {});
    ASSERT_EQ(empty.size(), 897u);
    // A 1 x 1 picture with stride 1 and the single data byte 5.
    const Bytes one = test::pcx_with_data(image(1, 1, {0}), {5}, {.stride = 1});
    ASSERT_EQ(one.size(), 898u);
    auto decoded = decode_texture(one);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->width, 1u);
    EXPECT_EQ(decoded->height, 1u);
    EXPECT_EQ(decoded->pixels, std::vector<std::uint8_t>{5});
    // The run bytes 0xC3 0x07 are three pixels of index 7.
    EXPECT_EQ(decode_texture(test::pcx_with_data(image(3, 1, {0, 0, 0}), {0xC3, 7}, {.stride = 3}))->pixels,
              (std::vector<std::uint8_t>{7, 7, 7}));
}

TEST(PcxTexture, SizesItsBufferByTheDataNotByTheHeader) {
    // Two bytes make at most 63 pixels: four runs of 63 fill 63 x 4 exactly.
    const Bytes runs = {0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7};
    auto full = decode_texture(test::pcx_with_data(image(63, 4, Bytes(252, 0)), runs, {.stride = 63}));
    ASSERT_TRUE(full) << full.error().message;
    EXPECT_EQ(full->pixels, Bytes(252, 7));

    // The same few bytes under a 2048 x 2048 header take kilobytes, not the
    // 4 MiB the header asks for, and fail as before.
    Bytes largest = test::pcx_with_data(image(1, 1, {0}), runs, {.stride = 2048});
    test::put16(largest, 8, 2047);
    test::put16(largest, 10, 2047);
    test::LargestAllocation allocation;
    EXPECT_EQ(decode_texture(largest).error(), LoadError::invalid("truncated PCX texture"));
    EXPECT_LT(allocation.bytes(), 64u * 1024u);
}

TEST(PcxTexture, Lzp1EntriesGoToTheLzp1Decoder) {
    EXPECT_EQ(decode_texture(Bytes{'L', 'Z', 'P', '1'}).error(), LoadError::invalid("expected an LZP1 image"));
    const IndexedImage img = image(6, 5, ramp(30));
    auto decoded = decode_texture(encode_lzp1(img));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, img);
}

// Any bytes decode to a picture or to one of the decoder's errors; the
// sanitizer build turns any read outside the input into a failure.
TEST(PcxTexture, DamagedFilesNeverReadOutOfBounds) {
    const std::set<std::string> messages = {
        "expected an indexed PCX texture", "invalid PCX dimensions or palette", "truncated PCX texture",
        "truncated PCX run", "invalid PCX run"};
    const Bytes good = encode_pcx(image(13, 9, ramp(117)));
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = good;
        if (round % 3 == 0) b.resize(random() % (good.size() + 1));
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips && !b.empty(); ++i) b[random() % b.size()] = static_cast<std::uint8_t>(random());
        auto decoded = decode_texture(b);
        if (decoded) {
            EXPECT_EQ(decoded->pixels.size(), std::size_t{decoded->width} * decoded->height);
        } else {
            EXPECT_TRUE(messages.contains(decoded.error().message)) << decoded.error().message;
        }
    }
}

}  // namespace
}  // namespace vh
