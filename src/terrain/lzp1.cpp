/*
 * Decodes an LZP1 image: a fixed header with the size and a palette, then an LZW code stream that
 * yields one palette index per pixel. Pixels and a possible short trailer are unpacked into one
 * buffer; the trailer is searched for a palette that replaces the header's, and the buffer is then
 * cut down to the pixels. Any fault in the stream gives an error and no image.
 */
#include "terrain/lzp1.hpp"

#include <array>
#include <cstring>

namespace vh {
namespace {

constexpr std::size_t kHeaderSize = 1808;
// The palette takes 768 bytes from here and so ends at 780, inside the header whose full size is
// checked before anything is read.
constexpr std::size_t kPaletteOffset = 12;
// Bounds the memory that the dimensions in a header can ask for.
constexpr std::uint64_t kMaxPixels = 0x1000000;
// The decoded stream may carry a trailer after the pixels; at most this much
// of it is ever produced: a palette at trailer offset 20 at the latest, plus
// the palette and its tag.
constexpr std::size_t kTrailerLimit = 20 + 768 + 4;

constexpr std::uint32_t kClearCode = 256;
constexpr std::uint32_t kEndCode = 257;
constexpr std::uint32_t kFirstFreeCode = 258;
// Equals 2 to the power of kMaxCodeWidth, so even the widest code, 8191, stays inside the table.
constexpr std::uint32_t kDictionarySize = 8192;
constexpr std::uint32_t kMaxCodeWidth = 13;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::array<std::uint32_t, 256> unpack_palette(const std::uint8_t* rgb) {
    std::array<std::uint32_t, 256> palette;
    for (std::size_t k = 0; k < 256; ++k)
        palette[k] = std::uint32_t{rgb[3 * k]} << 16 | std::uint32_t{rgb[3 * k + 1]} << 8 |
                     std::uint32_t{rgb[3 * k + 2]};
    return palette;
}

// A trailer that begins with "LZP1" may carry the image's real palette,
// followed by the tag "CerP", somewhere from trailer offset 12 to 20; the
// first place that fits wins.
const std::uint8_t* find_trailer_palette(std::span<const std::uint8_t> trailer) {
    if (trailer.size() < 4 || std::memcmp(trailer.data(), "LZP1", 4) != 0) return nullptr;
    // The tag follows the 768 palette bytes, so a place i needs i + 772 bytes: 784 for the first
    // and 792 for the last, which is exactly kTrailerLimit.
    for (std::size_t i = 12; i <= 20; ++i) {
        if (trailer.size() >= i + 772 && std::memcmp(trailer.data() + i + 768, "CerP", 4) == 0)
            return trailer.data() + i;
    }
    return nullptr;
}

LoadError invalid(const char* message) { return LoadError::invalid(message); }

}  // namespace

LoadResult<IndexedImage> decode_lzp1(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "LZP1", 4) != 0)
        return std::unexpected(invalid("expected an LZP1 image"));
    const std::uint32_t width = le32(bytes.data() + 4);
    const std::uint32_t height = le32(bytes.data() + 8);
    // Widened before multiplying: in 32 bits, 65536 by 65536 would wrap to 0.
    const std::uint64_t n = std::uint64_t{width} * height;
    if (n == 0 || n > kMaxPixels) return std::unexpected(invalid("invalid image dimensions"));

    const std::size_t limit = n + kTrailerLimit;
    std::vector<std::uint8_t> out(limit);
    std::size_t produced = 0;

    struct Entry {
        std::uint16_t prefix;
        std::uint8_t suffix;
    };
    std::array<Entry, kDictionarySize> dictionary{};
    std::array<std::uint8_t, kDictionarySize> scratch;  // a string is never longer

    const std::uint8_t* in = bytes.data() + kHeaderSize;
    const std::uint8_t* const in_end = bytes.data() + bytes.size();
    std::uint32_t bit_buffer = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t code_width = 9;
    std::uint32_t next_free = kFirstFreeCode;
    std::uint32_t previous = 0;
    bool has_previous = false;
    std::uint8_t previous_first = 0;

    while (produced < limit) {
        // Codes are packed from the lowest bit up. At most 12 bits are waiting when a byte is
        // added, so the buffer never holds more than 20 of its 32.
        while (bit_count < code_width) {
            if (in == in_end) return std::unexpected(invalid("truncated LZP1 stream"));
            bit_buffer |= std::uint32_t{*in++} << bit_count;
            bit_count += 8;
        }
        const std::uint32_t code = bit_buffer & ((1u << code_width) - 1);
        bit_buffer >>= code_width;
        bit_count -= code_width;

        // Old entries stay in the table but cannot be reached, since codes above next_free are
        // refused until new entries replace them.
        if (code == kClearCode) {
            code_width = 9;
            next_free = kFirstFreeCode;
            has_previous = false;
            continue;
        }
        if (code == kEndCode) break;

        // The string is built backwards in the scratch buffer: its last byte
        // first, its first byte ends the walk.
        std::size_t length = 0;
        std::uint32_t walk = code;
        // The code names the entry that this very round will add: the previous string followed by
        // its own first byte. Codes 5, 258 give 5 and then 5 5, and entry 258 becomes {5, 5}.
        if (code == next_free) {
            if (!has_previous)
                return std::unexpected(invalid("LZP1 code refers to an empty dictionary"));
            scratch[length++] = previous_first;
            walk = previous;
        } else if (code > next_free) {
            return std::unexpected(invalid("LZP1 code exceeds the dictionary"));
        }
        while (walk > kEndCode) {
            const Entry& e = dictionary[walk];
            // Prefixes must strictly fall, so the walk ends and cannot overrun the scratch buffer.
            if (e.prefix >= walk) return std::unexpected(invalid("invalid LZP1 dictionary chain"));
            scratch[length++] = e.suffix;
            walk = e.prefix;
        }
        if (walk >= kClearCode) return std::unexpected(invalid("invalid LZP1 literal"));
        const auto first = static_cast<std::uint8_t>(walk);

        // The outer loop's condition guarantees room for this byte; the rest of the string has to
        // check for itself.
        out[produced++] = first;
        while (length > 0 && produced < limit) out[produced++] = scratch[--length];

        if (has_previous && next_free < kDictionarySize) {
            dictionary[next_free] = {static_cast<std::uint16_t>(previous), first};
            // The width grows as soon as the last code of the present width is taken: adding entry
            // 511 moves it from 9 to 10 bits. A full table stays as it is until a clear code.
            if (next_free + 1 == (1u << code_width) && code_width < kMaxCodeWidth) ++code_width;
            ++next_free;
        }
        previous = code;
        previous_first = first;
        has_previous = true;
    }
    if (produced < n) return std::unexpected(invalid("pixel data ended early"));

    const std::span<const std::uint8_t> trailer(out.data() + n, produced - n);
    const std::uint8_t* rgb = find_trailer_palette(trailer);
    if (rgb == nullptr) rgb = bytes.data() + kPaletteOffset;

    IndexedImage image;
    image.width = width;
    image.height = height;
    // The palette may lie in the trailer part of `out`, so it is unpacked before the resize drops
    // that part.
    image.palette = unpack_palette(rgb);
    out.resize(n);
    image.pixels = std::move(out);
    return image;
}

}  // namespace vh
