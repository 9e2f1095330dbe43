/*
 * Encodes an indexed image as an LZP1 file: a fixed header, then one LZW code stream. The encoder
 * grows the longest string it knows byte by byte, emits its code when the next byte no longer
 * fits, and records the longer string under the code the decoder will give it. The code writer
 * tracks the decoder's code width and next free code, so the string table and the writer must be
 * cleared together.
 */
#include "formats/lzp1_writer.hpp"

#include <algorithm>
#include <cstring>

#include "core/little_endian.hpp"
#include "core/verify.hpp"
#include "formats/rgb_palette.hpp"

namespace vh {
namespace {

using namespace lzp1_format;

// The encoder's dictionary: (prefix code, next byte) -> code, open addressing.
// A clear starts a new generation instead of wiping the table.
class StringTable {
public:
    // Codes stay below kDictionarySize, so a generation fills less than half the slots and every
    // probe reaches a free one.
    static constexpr std::uint32_t kSlots = 2 * kDictionarySize;

    void clear() { ++generation_; }

    // The code of prefix + byte, or -1.
    std::int32_t find(std::uint32_t prefix, std::uint8_t byte) const {
        const std::uint32_t key = prefix << 8 | byte;
        for (std::uint32_t i = slot_of(key);; i = (i + 1) % kSlots) {
            const Slot& s = slots_[i];
            // A slot from an older generation counts as empty and ends the probe. Slots start at 0
            // and the table at 1, so a new table is empty.
            if (s.generation != generation_) return -1;
            if (s.key == key) return s.code;
        }
    }

    void add(std::uint32_t prefix, std::uint8_t byte, std::uint32_t code) {
        const std::uint32_t key = prefix << 8 | byte;
        std::uint32_t i = slot_of(key);
        while (slots_[i].generation == generation_) i = (i + 1) % kSlots;
        slots_[i] = {key, static_cast<std::uint16_t>(code), generation_};
    }

private:
    struct Slot {
        std::uint32_t key = 0;
        std::uint16_t code = 0;
        std::uint32_t generation = 0;
    };
    // The product wraps at 32 bits and its top 14 bits pick one of 16384 slots; the assertion
    // below ties the shift to kSlots.
    static std::uint32_t slot_of(std::uint32_t key) { return (key * 2654435761u) >> 18; }

    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
    std::uint32_t generation_ = 1;
};
static_assert(StringTable::kSlots == 1u << 14);

}  // namespace

void Lzp1CodeWriter::put_code(std::uint32_t code) {
    put(code);
    // The first code after a clear adds no entry, as it has no predecessor. When entry 511 is
    // added, 512 no longer fits in 9 bits, so the following code takes 10.
    if (has_previous_ && next_free_ < kDictionarySize) {
        if (next_free_ + 1 == (1u << width_) && width_ < kMaxCodeWidth) ++width_;
        ++next_free_;
    }
    has_previous_ = true;
}

void Lzp1CodeWriter::put_clear() {
    // The clear code goes out at the old width, because the decoder resets its width only after
    // reading it.
    put(kClearCode);
    width_ = kMinCodeWidth;
    next_free_ = kFirstFreeCode;
    has_previous_ = false;
}

void Lzp1CodeWriter::put_end() {
    put(kEndCode);
    flush();
}

void Lzp1CodeWriter::flush() {
    // The last partial byte is padded with zero bits above the code.
    if (bit_count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ = 0;
    bit_count_ = 0;
}

void Lzp1CodeWriter::put(std::uint32_t code) {
    // A wider code would spill into the next one and make another stream
    // than the one asked for.
    VH_VERIFY(code < (1u << width_));
    // At most 7 bits wait between calls, so a 13-bit code needs 20 at most. Code 256 at 9 bits
    // writes byte 00 and leaves a single 1 bit pending.
    bits_ |= code << bit_count_;
    bit_count_ += width_;
    while (bit_count_ >= 8) {
        out_.push_back(static_cast<std::uint8_t>(bits_));
        bits_ >>= 8;
        bit_count_ -= 8;
    }
}

std::vector<std::uint8_t> lzp1_header(std::uint32_t width, std::uint32_t height,
                                      const std::array<std::uint32_t, 256>& palette) {
    // Sized once and written in place: growing a vector that starts at the
    // magic's four bytes is what some optimisers misjudge as out of bounds.
    std::vector<std::uint8_t> out(kHeaderSize, 0);
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    le::store32(out.data() + kWidthOffset, width);
    le::store32(out.data() + kHeightOffset, height);
    store_rgb_palette(out.data() + kPaletteOffset, palette);
    return out;
}

std::vector<std::uint8_t> lzp1_palette_trailer(const std::array<std::uint32_t, 256>& palette) {
    std::vector<std::uint8_t> out(kTrailerPaletteFirst + kRgbPaletteSize + kTrailerTag.size(), 0);
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    // The decoder tries this place first.
    store_rgb_palette(out.data() + kTrailerPaletteFirst, palette);
    std::copy(kTrailerTag.begin(), kTrailerTag.end(), out.end() - static_cast<std::ptrdiff_t>(kTrailerTag.size()));
    return out;
}

std::vector<std::uint8_t> encode_lzp1_codes(std::span<const std::uint8_t> data,
                                            const Lzp1WriteOptions& options) {
    VH_VERIFY(options.max_code_width >= int{kMinCodeWidth} && options.max_code_width <= int{kMaxCodeWidth});
    const auto max_width = static_cast<std::uint32_t>(options.max_code_width);
    // Below 13 bits the decoder must never add entry 2^width - 1: adding it
    // would widen the codes.
    const std::uint32_t limit = max_width == kMaxCodeWidth ? kDictionarySize : (1u << max_width) - 1;
    // A width limit forces clears: at 9 bits the limit is 511, so entries 258 to 510 are used.
    // With 13 bits and no clearing, a full table stays in use unchanged.
    const bool clear_when_full = options.clear_when_full || max_width < kMaxCodeWidth;

    Lzp1CodeWriter writer;
    if (!data.empty()) {
        StringTable table;
        std::uint32_t current = data[0];
        for (std::size_t i = 1; i < data.size(); ++i) {
            const std::uint8_t byte = data[i];
            if (const std::int32_t code = table.find(current, byte); code >= 0) {
                current = static_cast<std::uint32_t>(code);
                continue;
            }
            writer.put_code(current);
            // The entry the decoder will add on reading the next code.
            if (writer.next_free() < limit) {
                table.add(current, byte, writer.next_free());
            } else if (clear_when_full) {
                writer.put_clear();
                table.clear();
            }
            // The unmatched byte starts the next string, so the first code after a clear is a
            // literal or a string built since that clear.
            current = byte;
        }
        // The loop leaves its last string unwritten.
        writer.put_code(current);
    }
    writer.put_end();
    return writer.take();
}

std::vector<std::uint8_t> encode_lzp1(const IndexedImage& image, const Lzp1WriteOptions& options) {
    VH_VERIFY(std::uint64_t{image.width} * image.height == image.pixels.size());
    std::vector<std::uint8_t> out =
        lzp1_header(image.width, image.height, options.header_palette.value_or(image.palette));
    std::vector<std::uint8_t> codes;
    if (options.header_palette) {
        std::vector<std::uint8_t> data = image.pixels;
        // The image's own palette is encoded right behind the pixels, since the decoder looks for
        // it in the decoded bytes and prefers it to the header's.
        const std::vector<std::uint8_t> trailer = lzp1_palette_trailer(image.palette);
        data.insert(data.end(), trailer.begin(), trailer.end());
        codes = encode_lzp1_codes(data, options);
    } else {
        codes = encode_lzp1_codes(image.pixels, options);
    }
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

}  // namespace vh
