#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "terrain/indexed_image.hpp"

namespace vh {

struct Lzp1WriteOptions {
    // When set, the image's palette travels in a trailer after the pixels
    // (tagged "CerP") and the header carries this palette instead.
    std::optional<std::array<std::uint32_t, 256>> header_palette;
};

// Encodes `image` as an LZP1 file: header, palette, and the LZW code stream
// ending with the end code. The image's width x height must equal its pixel
// count.
std::vector<std::uint8_t> encode_lzp1(const IndexedImage& image, const Lzp1WriteOptions& options = {});

}  // namespace vh
