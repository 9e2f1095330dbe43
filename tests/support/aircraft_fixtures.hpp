#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/indexed_image.hpp"
#include "core/little_endian.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"

namespace vh::test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::size_t at, std::uint32_t v) { le::store16(b.data() + at, v); }

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) { le::store32(b.data() + at, v); }

// A picture whose pixel i is pixels[i], with a palette where entry i is
// an easily told apart colour.
inline IndexedImage image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
    IndexedImage img;
    img.width = width;
    img.height = height;
    img.pixels = std::move(pixels);
    for (std::uint32_t i = 0; i < 256; ++i) img.palette[i] = (i * 0x3F1D07u + 0x00A05000u) & 0xFFFFFFu;
    return img;
}

// A PCX of `img` whose run-length data is replaced by `data`.
inline Bytes pcx_with_data(const IndexedImage& img, const Bytes& data, const PcxWriteOptions& options = {}) {
    const Bytes pcx = encode_pcx(img, options);
    Bytes out(pcx.begin(), pcx.begin() + 128);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), pcx.end() - 769, pcx.end());
    return out;
}

}  // namespace vh::test
