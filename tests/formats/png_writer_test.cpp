/*
 * Checks the PNG encoder by encoding small images and comparing the result with the source pixels.
 * The bytes are read back in two ways: libpng decodes the whole picture, and a small chunk walker
 * looks at the stored palette and transparency directly, since decoding to RGB would hide how they
 * are stored. Header bytes are checked at fixed offsets to pin the bit depth and colour type. The
 * last test covers writing to disk and the error texts. Nothing is shared between the tests.
 */
#include <png.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/png_writer.hpp"
#include "support/temp_dir.hpp"

namespace vh::test {
namespace {

// Decodes PNG bytes to 8-bit RGB (or another of libpng's formats).
std::vector<std::uint8_t> decode_rgb(const std::vector<std::uint8_t>& png, std::uint32_t& w, std::uint32_t& h,
                                     png_uint_32 format = PNG_FORMAT_RGB) {
    png_image image;
    // libpng's simplified API needs the structure zeroed and its version set before the first read
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << image.message;
        return {};
    }
    // The format must be set after the header is read, which fills this field in, and before
    // PNG_IMAGE_SIZE, which derives the buffer size from it.
    image.format = format;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, so callers can index pixel i at 3 * i, or 4 *
    // i for RGBA.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) ADD_FAILURE() << image.message;
    w = image.width;
    h = image.height;
    return rgb;
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The data of the first chunk of this type.
std::vector<std::uint8_t> chunk(const std::vector<std::uint8_t>& png, const std::string& type) {
    // Chunks start after the 8-byte signature. The smallest one takes 12 bytes: length, type and
    // CRC, four each.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(png, at);
        const auto name = std::span(png).subspan(at + 4, 4);
        if (std::string(name.begin(), name.end()) == type) {
            const auto data = std::span(png).subspan(at + 8, length);
            return {data.begin(), data.end()};
        }
        // The length counts the data alone. IHDR at 8 with 13 data bytes puts the next chunk at 8
        // + 12 + 13 = 33.
        at += 12 + length;
    }
    // An absent chunk looks the same as an empty one; the tRNS check below relies on this.
    return {};
}

TEST(PngWriter, FramebufferComesBackPixelForPixel) {
    Framebuffer fb(37, 23);
    // The products wrap at 32 bits and fill the top byte too: pixel 1 is 0x9E3779B1. That byte is
    // not stored in an RGB file, hence the mask in the comparison.
    for (std::size_t i = 0; i < fb.pixels.size(); ++i) fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
    const auto png = encode_png(fb);
    ASSERT_TRUE(png) << png.error();
    // Offset 25 is the signature (8), IHDR's length and type (8), width and height (8), then the
    // bit depth at 24.
    EXPECT_EQ((*png)[25], 2);  // colour type: truecolour
    std::uint32_t w = 0, h = 0;
    const auto rgb = decode_rgb(*png, w, h);
    ASSERT_EQ(w, 37u);
    ASSERT_EQ(h, 23u);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i) {
        const std::uint32_t back = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        ASSERT_EQ(back, fb.pixels[i] & 0xFFFFFF) << i;
    }
}

TEST(PngWriter, ALargeFrameComesBackWhole) {
    // More picture data than one block of a deflate stream holds, in rows
    // that cross the blocks' bounds.
    Framebuffer fb(331, 217);
    // 331 x 217 pixels of three bytes, plus a filter byte per row, make 215698 bytes; a stored
    // deflate block holds at most 65535.
    for (std::size_t i = 0; i < fb.pixels.size(); ++i) fb.pixels[i] = static_cast<std::uint32_t>(i * 0x9E3779B1u);
    const auto png = encode_png(fb);
    ASSERT_TRUE(png) << png.error();
    std::uint32_t w = 0, h = 0;
    const auto rgb = decode_rgb(*png, w, h);
    ASSERT_EQ(w, 331u);
    ASSERT_EQ(h, 217u);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i) {
        const std::uint32_t back = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        ASSERT_EQ(back, fb.pixels[i] & 0xFFFFFF) << i;
    }
}

TEST(PngWriter, RgbaImageKeepsColourAndAlphaApart) {
    // Every alpha from see-through to opaque, under colours that must not
    // be blended with it: a see-through pixel keeps its colour too.
    RgbaImage picture(16, 16);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const auto colour = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
        // 16 x 16 gives 256 pixels, so i runs through the alpha values 0 to 255 once.
        picture.pixels[i] = static_cast<std::uint32_t>(i) << 24 | colour;
    }
    const auto png = encode_png(picture);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ((*png)[24], 8);  // bit depth
    EXPECT_EQ((*png)[25], 6);  // colour type: truecolour with alpha
    std::uint32_t w = 0, h = 0;
    const auto rgba = decode_rgb(*png, w, h, PNG_FORMAT_RGBA);
    ASSERT_EQ(w, 16u);
    ASSERT_EQ(h, 16u);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // libpng returns R, G, B, A, while the picture holds alpha in the top byte. No mask here,
        // as all 32 bits must survive.
        const std::uint32_t back = std::uint32_t{rgba[4 * i + 3]} << 24 | std::uint32_t{rgba[4 * i]} << 16 |
                                   std::uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2];
        ASSERT_EQ(back, picture.pixels[i]) << i;
    }
}

TEST(PngWriter, IndexedImageKeepsItsIndicesAndPalette) {
    IndexedImage image;
    image.width = 16;
    image.height = 16;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Indices run backwards so that no pixel's index equals its position, which would hide a
        // mix-up of the two.
        image.pixels.push_back(static_cast<std::uint8_t>(255 - i));
        // The factor is odd, so all 256 colours differ. Entries 254 and 255 overflow 24 bits and
        // need the mask: 255 becomes 0x0203F9.
        image.palette[i] = i * 0x010307u & 0xFFFFFF;
    }
    const auto png = encode_png(image);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ((*png)[24], 8);  // bit depth
    EXPECT_EQ((*png)[25], 3);  // colour type: palette
    // 256 palette entries of three bytes, in order.
    const auto palette = chunk(*png, "PLTE");
    ASSERT_EQ(palette.size(), 768u);
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t entry =
            std::uint32_t{palette[3 * i]} << 16 | std::uint32_t{palette[3 * i + 1]} << 8 | palette[3 * i + 2];
        ASSERT_EQ(entry, image.palette[i]) << i;
    }
    std::uint32_t w = 0, h = 0;
    const auto rgb = decode_rgb(*png, w, h);
    ASSERT_EQ(rgb.size(), 256u * 3);
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t back = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        ASSERT_EQ(back, image.palette[image.pixels[i]]) << i;
    }
}

TEST(PngWriter, TransparentIndexHidesOnlyThatPaletteEntry) {
    IndexedImage image;
    image.width = 3;
    image.height = 1;
    image.pixels = {0, 5, 6};
    for (std::uint32_t i = 0; i < 256; ++i) image.palette[i] = 0x10101u * i;
    const auto png = encode_png(image, 5);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ((*png)[25], 3);  // still a palette image
    // Transparency must leave the stored colours untouched, including that of entry 5.
    EXPECT_EQ(chunk(*png, "PLTE"), chunk(*encode_png(image), "PLTE"));
    const auto alpha = chunk(*png, "tRNS");
    ASSERT_EQ(alpha.size(), 6u);  // entries after the last see-through one are opaque by default
    EXPECT_EQ(alpha, (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 0}));
    EXPECT_TRUE(chunk(*encode_png(image), "tRNS").empty());
}

TEST(PngWriter, WritesFilesAndReportsFailures) {
    TempDir dir;
    Framebuffer fb(4, 3);
    fb.pixels.assign(12, 0x123456);
    ASSERT_TRUE(write_png(dir.file("frame.png"), fb));
    std::ifstream in(dir.file("frame.png"), std::ios::binary);
    // The empty braces make the end-of-stream iterator.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, *encode_png(fb));

    const std::string missing = dir.file("no/such/folder.png");
    const auto failed = write_png(missing, fb);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), missing + ": No such file or directory");

    EXPECT_EQ(encode_png(Framebuffer{}).error(), "empty image");
    Framebuffer torn(4, 3);
    // The size still says 4 x 3, but 11 pixels remain.
    torn.pixels.pop_back();
    EXPECT_EQ(encode_png(torn).error(), "pixel count does not match the image size");
    // The encoder's message is the same as above; write_png puts the path in front of it.
    EXPECT_EQ(write_png(dir.file("empty.png"), IndexedImage{}).error(), dir.file("empty.png") + ": empty image");
    RgbaImage torn_rgba(2, 2);
    torn_rgba.pixels.pop_back();
    EXPECT_EQ(write_png(dir.file("torn.png"), torn_rgba).error(),
              dir.file("torn.png") + ": pixel count does not match the image size");
}

}  // namespace
}  // namespace vh::test
