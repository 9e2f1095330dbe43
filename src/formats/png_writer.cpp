/*
 * Turns framebuffers, RGBA images and indexed images into PNG bytes in memory through libpng. Each
 * public overload takes a packed or an indexed path, which checks the pixel count, lays out the
 * samples or the colour map as libpng wants them, and fills in an image header. Both paths end in
 * encode, which makes the libpng calls and turns a failure into an error text.
 */
#include "formats/png_writer.hpp"

#include <png.h>

#include <cstring>
#include <optional>

namespace vh {
namespace {

// Encodes with libpng's simplified interface: once to learn the size, once
// into a buffer of that size.
TextResult<std::vector<std::uint8_t>> encode(png_image& image, const void* pixels, const void* colormap) {
    // A 0 x 0 picture with no pixels passes the callers' count check, so it is stopped here.
    if (image.width == 0 || image.height == 0) return std::unexpected(std::string("empty image"));
    png_alloc_size_t size = 0;
    // A row stride of 0 tells libpng that the rows lie back to back, as they do in the callers'
    // buffers.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap)) {
        std::string message = image.message;
        png_image_free(&image);
        return std::unexpected("PNG encoding failed: " + message);
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colormap)) {
        std::string message = image.message;
        png_image_free(&image);
        return std::unexpected("PNG encoding failed: " + message);
    }
    // size goes in as the buffer's capacity and comes back as the bytes written, so the vector is
    // cut to that.
    bytes.resize(size);
    return bytes;
}

png_image image_header(std::uint32_t width, std::uint32_t height, png_uint_32 format) {
    png_image image;
    // libpng requires the fields not set below, the opaque pointer among them, to be zero.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    return image;
}

// The palette as libpng's colour map: RGB, or RGBA with one entry see-through.
TextResult<std::vector<std::uint8_t>> encode_indexed(const IndexedImage& indexed,
                                                     std::optional<std::uint8_t> transparent) {
    // libpng gets only a pointer, so a short pixel vector would be read past its end. The product
    // is taken in size_t: in 32 bits, 65536 x 65536 would wrap to 0.
    if (indexed.pixels.size() != std::size_t{indexed.width} * indexed.height) {
        return std::unexpected(std::string("pixel count does not match the image size"));
    }
    const std::size_t channels = transparent ? 4 : 3;
    std::uint8_t colormap[256 * 4];
    for (std::size_t i = 0; i < 256; ++i) {
        // Entries are packed without gaps at the chosen size: entry 2 starts at byte 6 as RGB and
        // at byte 8 as RGBA.
        std::uint8_t* entry = colormap + channels * i;
        entry[0] = static_cast<std::uint8_t>(indexed.palette[i] >> 16);
        entry[1] = static_cast<std::uint8_t>(indexed.palette[i] >> 8);
        entry[2] = static_cast<std::uint8_t>(indexed.palette[i]);
        if (transparent) entry[3] = i == *transparent ? 0 : 255;
    }
    png_image image = image_header(indexed.width, indexed.height,
                                   transparent ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP);
    image.colormap_entries = 256;
    return encode(image, indexed.pixels.data(), colormap);
}

// Packed pixels (0xAARRGGBB, or 0x00RRGGBB whose top byte is ignored) as
// 8-bit RGB or RGBA samples.
template <class Picture>
TextResult<std::vector<std::uint8_t>> encode_packed(const Picture& picture, bool with_alpha) {
    if (picture.pixels.size() != std::size_t{picture.width} * picture.height) {
        return std::unexpected(std::string("pixel count does not match the image size"));
    }
    std::vector<std::uint8_t> samples;
    samples.reserve(picture.pixels.size() * (with_alpha ? 4 : 3));
    // 0x80FF4020 becomes FF 40 20, followed by 80 when alpha is kept.
    for (const std::uint32_t p : picture.pixels) {
        samples.push_back(static_cast<std::uint8_t>(p >> 16));
        samples.push_back(static_cast<std::uint8_t>(p >> 8));
        samples.push_back(static_cast<std::uint8_t>(p));
        if (with_alpha) samples.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    png_image image = image_header(picture.width, picture.height, with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB);
    return encode(image, samples.data(), nullptr);
}

}  // namespace

TextResult<std::vector<std::uint8_t>> encode_png(const Framebuffer& framebuffer) {
    return encode_packed(framebuffer, false);
}

TextResult<std::vector<std::uint8_t>> encode_png(const RgbaImage& image) {
    return encode_packed(image, true);
}

TextResult<std::vector<std::uint8_t>> encode_png(const IndexedImage& indexed) {
    return encode_indexed(indexed, std::nullopt);
}

TextResult<std::vector<std::uint8_t>> encode_png(const IndexedImage& indexed, std::uint8_t transparent_index) {
    return encode_indexed(indexed, transparent_index);
}

}  // namespace vh
