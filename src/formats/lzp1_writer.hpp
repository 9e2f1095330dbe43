#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/indexed_image.hpp"
#include "formats/lzp1_format.hpp"

namespace vh {

struct Lzp1WriteOptions {
    // When set, the image's palette travels in a trailer after the pixels
    // (tagged "CerP") and the header carries this palette instead.
    std::optional<std::array<std::uint32_t, 256>> header_palette;

    // Codes never get wider than this (9 to 13 bits). 12 keeps the code
    // stream readable by GIF decoders, which stop at 12-bit codes.
    int max_code_width = 13;

    // When the dictionary is full the encoder starts a fresh one with a clear
    // code. At 13 bits it may instead go on with the full dictionary, as
    // decoders must allow; below 13 bits it always clears, since the decoder's
    // dictionary would otherwise grow past the code width.
    bool clear_when_full = true;
};

// Encodes `image` as an LZP1 file: header, palette, and the LZW code stream
// ending with the end code. The image's width x height must equal its pixel
// count.
std::vector<std::uint8_t> encode_lzp1(const IndexedImage& image, const Lzp1WriteOptions& options = {});

// The pieces encode_lzp1 is made of, for building unusual files:
// the 1808-byte header (magic, dimensions, palette, unused bytes as zeros)...
std::vector<std::uint8_t> lzp1_header(std::uint32_t width, std::uint32_t height,
                                      const std::array<std::uint32_t, 256>& palette);

// ...and the code stream that decodes to `data` (pixels and any trailer),
// ending with the end code. Only max_code_width and clear_when_full apply.
std::vector<std::uint8_t> encode_lzp1_codes(std::span<const std::uint8_t> data,
                                            const Lzp1WriteOptions& options = {});

// Packs LZP1 codes least significant bit first, with the code width the
// decoder will use for each: it adds a dictionary entry for every code but
// the first after a clear, and widens its codes once the next free code
// reaches a power of two. Any code value that fits the current width may be
// written, so that tests can also build broken streams; a wider one is a
// programming error.
class Lzp1CodeWriter {
public:
    // Writes `code` and advances the decoder's dictionary as reading it will.
    void put_code(std::uint32_t code);
    void put_clear();
    // Writes the end code and pads the last byte with zero bits.
    void put_end();
    // Pads the last byte with zero bits without writing an end code.
    void flush();

    // The decoder's next free code and code width after the codes so far.
    std::uint32_t next_free() const { return next_free_; }
    std::uint32_t width() const { return width_; }

    const std::vector<std::uint8_t>& bytes() const { return out_; }
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    void put(std::uint32_t code);

    std::vector<std::uint8_t> out_;
    std::uint32_t bits_ = 0;
    std::uint32_t bit_count_ = 0;
    std::uint32_t width_ = lzp1_format::kMinCodeWidth;
    std::uint32_t next_free_ = lzp1_format::kFirstFreeCode;
    bool has_previous_ = false;
};

// The trailer that carries `palette` after the pixels: "LZP1", eight zero
// bytes, the palette as red, green, blue bytes, and the tag "CerP".
std::vector<std::uint8_t> lzp1_palette_trailer(const std::array<std::uint32_t, 256>& palette);

}  // namespace vh
