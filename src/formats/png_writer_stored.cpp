#include "formats/png_writer.hpp"

// The PNG writer where libpng is not available (the browser build): the
// same pictures, with the same colour types, palettes and transparency,
// but the image data is stored rather than compressed. A frame is written
// seldom (a screenshot), and the stored blocks of deflate make the encoder
// a few lines that any PNG reader reads.

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace vh {
namespace {

// PNG's colour types.
enum class PngColour : std::uint8_t { Rgb = 2, Indexed = 3, Rgba = 6 };

constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    // 5552 bytes is the most that can be summed before the sums must be
    // reduced, as zlib does.
    constexpr std::uint32_t kBase = 65521;
    std::uint32_t a = 1, b = 0;
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 5552);
        for (const std::uint8_t x : bytes.first(n)) {
            a += x;
            b += a;
        }
        a %= kBase;
        b %= kBase;
        bytes = bytes.subspan(n);
    }
    return b << 16 | a;
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typed = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(std::span(out).subspan(typed)));
}

// The rows (each behind its filter byte, 0: none) as a zlib stream of
// stored deflate blocks.
std::vector<std::uint8_t> stored_zlib(std::span<const std::uint8_t> raw) {
    constexpr std::size_t kMaxBlock = 65535;
    std::vector<std::uint8_t> z;
    z.reserve(raw.size() + raw.size() / kMaxBlock * 5 + 16);
    z.push_back(0x78);  // deflate, 32 KiB window
    z.push_back(0x01);  // no preset dictionary, fastest; 0x7801 is a multiple of 31
    std::span<const std::uint8_t> rest = raw;
    do {
        const std::size_t n = std::min(rest.size(), kMaxBlock);
        const bool last = n == rest.size();
        z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00: stored
        const auto len = static_cast<std::uint16_t>(n);
        const auto nlen = static_cast<std::uint16_t>(~len);
        z.push_back(static_cast<std::uint8_t>(len));
        z.push_back(static_cast<std::uint8_t>(len >> 8));
        z.push_back(static_cast<std::uint8_t>(nlen));
        z.push_back(static_cast<std::uint8_t>(nlen >> 8));
        z.insert(z.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(n));
        rest = rest.subspan(n);
    } while (!rest.empty());
    put_be32(z, adler32(raw));
    return z;
}

// `rows`: every row behind its filter byte. `palette`: RGB triples of an
// indexed image; `alpha`: its tRNS entries.
TextResult<std::vector<std::uint8_t>> encode(std::uint32_t width, std::uint32_t height, PngColour colour,
                                             std::span<const std::uint8_t> rows,
                                             std::span<const std::uint8_t> palette = {},
                                             std::span<const std::uint8_t> alpha = {}) {
    if (width == 0 || height == 0) return std::unexpected(std::string("empty image"));
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::unexpected(std::string("image too large"));
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_be32(header, width);
    put_be32(header, height);
    header.push_back(8);  // bits per sample
    header.push_back(static_cast<std::uint8_t>(colour));
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering
    header.push_back(0);  // not interlaced
    put_chunk(png, "IHDR", header);
    if (!palette.empty()) put_chunk(png, "PLTE", palette);
    if (!alpha.empty()) put_chunk(png, "tRNS", alpha);
    put_chunk(png, "IDAT", stored_zlib(rows));
    put_chunk(png, "IEND", {});
    return png;
}

template <class Picture>
bool pixel_count_matches(const Picture& picture) {
    return picture.pixels.size() == std::uint64_t{picture.width} * picture.height;
}

// Packed pixels (0xAARRGGBB, or 0x00RRGGBB whose top byte is ignored) as
// rows of 8-bit RGB or RGBA samples.
template <class Picture>
TextResult<std::vector<std::uint8_t>> encode_packed(const Picture& picture, bool with_alpha) {
    if (!pixel_count_matches(picture))
        return std::unexpected(std::string("pixel count does not match the image size"));
    std::vector<std::uint8_t> rows;
    rows.reserve(picture.pixels.size() * (with_alpha ? 4 : 3) + picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        if (i % picture.width == 0) rows.push_back(0);
        const std::uint32_t p = picture.pixels[i];
        rows.push_back(static_cast<std::uint8_t>(p >> 16));
        rows.push_back(static_cast<std::uint8_t>(p >> 8));
        rows.push_back(static_cast<std::uint8_t>(p));
        if (with_alpha) rows.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    return encode(picture.width, picture.height, with_alpha ? PngColour::Rgba : PngColour::Rgb, rows);
}

TextResult<std::vector<std::uint8_t>> encode_indexed(const IndexedImage& indexed,
                                                     std::optional<std::uint8_t> transparent) {
    if (!pixel_count_matches(indexed))
        return std::unexpected(std::string("pixel count does not match the image size"));
    std::vector<std::uint8_t> palette;
    palette.reserve(256 * 3);
    for (const std::uint32_t colour : indexed.palette) {
        palette.push_back(static_cast<std::uint8_t>(colour >> 16));
        palette.push_back(static_cast<std::uint8_t>(colour >> 8));
        palette.push_back(static_cast<std::uint8_t>(colour));
    }
    // Entries after the last see-through one are opaque without being listed.
    std::vector<std::uint8_t> alpha;
    if (transparent) {
        alpha.assign(std::size_t{*transparent} + 1, 255);
        alpha.back() = 0;
    }
    std::vector<std::uint8_t> rows;
    rows.reserve(indexed.pixels.size() + indexed.height);
    for (std::size_t i = 0; i < indexed.pixels.size(); ++i) {
        if (i % indexed.width == 0) rows.push_back(0);
        rows.push_back(indexed.pixels[i]);
    }
    return encode(indexed.width, indexed.height, PngColour::Indexed, rows, palette, alpha);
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
