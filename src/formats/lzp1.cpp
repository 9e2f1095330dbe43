#include "formats/lzp1.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/little_endian.hpp"
#include "core/magic.hpp"
#include "core/result.hpp"
#include "formats/lzp1_format.hpp"
#include "formats/rgb_palette.hpp"

namespace vh {
namespace {

using namespace lzp1_format;

constexpr std::uint64_t kMaxPixels = 0x1000000;
// The decoded stream may carry a trailer after the pixels; at most this much
// of it is ever produced: a palette at its latest place, plus the palette and
// its tag.
constexpr std::size_t kTrailerLimit = kTrailerPaletteLast + kRgbPaletteSize + kTrailerTag.size();

// A trailer that begins with the magic may carry the image's real palette,
// followed by the tag, at any of its possible places; the first place that
// fits wins.
const std::uint8_t* find_trailer_palette(std::span<const std::uint8_t> trailer) {
    if (!has_magic(trailer, kMagic)) return nullptr;
    for (std::size_t i = kTrailerPaletteFirst; i <= kTrailerPaletteLast; ++i) {
        if (trailer.size() >= i + kRgbPaletteSize + kTrailerTag.size() &&
            std::memcmp(trailer.data() + i + kRgbPaletteSize, kTrailerTag.data(), kTrailerTag.size()) == 0)
            return trailer.data() + i;
    }
    return nullptr;
}

// The most bytes that `stream_bytes` of codes can decode to, up to `limit`.
// Codes are at least 9 bits wide, and the string of the i-th code after a
// clear is at most i bytes long (each dictionary entry adds one byte to an
// earlier string), so k codes make at most k(k + 1)/2 bytes. Sizing the output
// by this keeps a few bytes of stream under large stated dimensions from
// taking megabytes.
std::size_t max_output(std::size_t stream_bytes, std::size_t limit) {
    const std::uint64_t codes = std::min<std::uint64_t>(std::uint64_t{stream_bytes} * 8 / 9, limit);
    return static_cast<std::size_t>(std::min<std::uint64_t>(codes * (codes + 1) / 2, limit));
}

LoadError invalid(const char* message) { return LoadError::invalid(message); }

std::uint64_t load_le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

// Copies 16 bytes through a register, so source and destination may overlap.
void copy16(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint8_t chunk[16];
    std::memcpy(chunk, src, 16);
    std::memcpy(dst, chunk, 16);
}

// Copies `length` bytes that end at or before `dst` (src + length <= dst),
// 16 at a time: up to 15 bytes past dst + length are overwritten with
// whatever follows the source, so the caller guarantees that room. A chunk
// may read bytes this copy has written, but only beyond the `length` wanted.
void copy_ahead(std::uint8_t* dst, const std::uint8_t* src, std::size_t length) {
    for (std::size_t i = 0; i < length; i += 16) copy16(dst + i, src + i);
}

// The LZW dictionary, kept as the place in the output where each code's
// string was produced and its length. A new code is always its previous
// code's string plus the next string's first byte, and those bytes lie side
// by side in the output, so every string is copied from an earlier spot of
// the output instead of being walked backwards along a prefix chain. The
// output never moves and is never rewritten below the write position, so
// those bytes stay valid.
struct Entry {
    std::uint32_t start;
    std::uint32_t length;
};

}  // namespace

LoadResult<std::uint64_t> lzp1_pixel_count(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize || !has_magic(bytes, kMagic))
        return std::unexpected(invalid("expected an LZP1 image"));
    const std::uint64_t n = std::uint64_t{le::load32(bytes.data() + kWidthOffset)} * le::load32(bytes.data() + kHeightOffset);
    if (n == 0 || n > kMaxPixels) return std::unexpected(invalid("invalid image dimensions"));
    return n;
}

LoadResult<IndexedImage> decode_lzp1(std::span<const std::uint8_t> bytes) {
    const std::uint64_t n = VH_TRY(lzp1_pixel_count(bytes));
    const std::uint32_t width = le::load32(bytes.data() + kWidthOffset);
    const std::uint32_t height = le::load32(bytes.data() + kHeightOffset);

    const std::size_t limit = n + kTrailerLimit;
    // The output reaches `limit` only when the stream is long enough; a
    // shorter one gets a buffer as long as it can ever fill, so no string
    // is cut short by it.
    const std::size_t capacity = max_output(bytes.size() - kHeaderSize, limit);
    std::vector<std::uint8_t> out(capacity);
    std::uint8_t* const base = out.data();
    std::size_t pos = 0;

    // Only codes below the next free code are ever looked up, and all of
    // those were assigned since the last clear: each entry is its previous
    // code plus one byte, and the previous code is always a literal or a
    // smaller code, never a clear or end code. So every string is sound by
    // construction: a prefix chain that loops or ends in a clear or end code
    // cannot arise, whatever the input.
    std::array<Entry, kDictionarySize> dictionary{};

    const std::uint8_t* in = bytes.data() + kHeaderSize;
    const std::uint8_t* const in_end = bytes.data() + bytes.size();
    std::uint64_t bit_buffer = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t code_width = kMinCodeWidth;
    std::uint32_t next_free = kFirstFreeCode;
    bool has_previous = false;
    Entry previous{};  // where the previous code's string was just produced

    while (pos < limit) {
        if (bit_count < code_width) {
            if (in_end - in >= 8) {
                // Take as many whole bytes as fit; the bits of a partly taken
                // byte above bit_count are its own, so taking it again later
                // ORs in the same bits.
                bit_buffer |= load_le64(in) << bit_count;
                in += (63 - bit_count) >> 3;
                bit_count |= 56;
            } else {
                do {
                    if (in == in_end) return std::unexpected(invalid("truncated LZP1 stream"));
                    bit_buffer |= std::uint64_t{*in++} << bit_count;
                    bit_count += 8;
                } while (bit_count < code_width);
            }
        }
        const auto code = static_cast<std::uint32_t>(bit_buffer & ((1u << code_width) - 1));
        bit_buffer >>= code_width;
        bit_count -= code_width;

        const std::size_t room = capacity - pos;
        std::size_t length;
        if (code < kClearCode) {
            base[pos] = static_cast<std::uint8_t>(code);
            length = 1;
        } else if (code > kEndCode && code < next_free) {
            const Entry e = dictionary[code];
            length = e.length;
            if (length + 15 <= room)
                copy_ahead(base + pos, base + e.start, length);
            else
                std::memcpy(base + pos, base + e.start, std::min(length, room));
        } else if (code == next_free) {
            if (!has_previous)
                return std::unexpected(invalid("LZP1 code refers to an empty dictionary"));
            // The previous string followed by its own first byte.
            length = previous.length + 1;
            if (length + 15 <= room) {
                copy_ahead(base + pos, base + previous.start, previous.length);
            } else {
                std::memcpy(base + pos, base + previous.start, std::min<std::size_t>(previous.length, room));
            }
            if (previous.length < room) base[pos + previous.length] = base[previous.start];
        } else if (code == kClearCode) {
            code_width = kMinCodeWidth;
            next_free = kFirstFreeCode;
            has_previous = false;
            continue;
        } else if (code == kEndCode) {
            break;
        } else {
            return std::unexpected(invalid("LZP1 code exceeds the dictionary"));
        }

        if (has_previous && next_free < kDictionarySize) {
            dictionary[next_free] = {previous.start, previous.length + 1};
            // Codes widen once the next free code no longer fits (no early change).
            if (next_free + 1 == (1u << code_width) && code_width < kMaxCodeWidth) ++code_width;
            ++next_free;
        }
        has_previous = true;
        previous = {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(length)};
        pos += std::min(length, room);
    }
    if (pos < n) return std::unexpected(invalid("pixel data ended early"));

    const std::span<const std::uint8_t> trailer(base + n, pos - n);
    const std::uint8_t* rgb = find_trailer_palette(trailer);
    if (rgb == nullptr) rgb = bytes.data() + kPaletteOffset;

    IndexedImage image;
    image.width = width;
    image.height = height;
    image.palette = read_rgb_palette(rgb);
    out.resize(n);
    image.pixels = std::move(out);
    return image;
}

}  // namespace vh
