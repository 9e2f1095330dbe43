#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/indexed_image.hpp"

namespace vh {

struct PcxWriteOptions {
    // The picture's top-left corner as stored in the header (xmin, ymin).
    std::uint16_t xmin = 0;
    std::uint16_t ymin = 0;
    // Bytes per stored row; the bytes past the width are written as 0.
    // Default: the width rounded up to an even number.
    std::optional<std::uint16_t> stride{};
};

// Encodes `image` as an 8-bit, single-plane, run-length PCX with the
// 256-colour palette appended after the marker byte 12. Runs never cross a
// row, as common encoders write them. The image's width x height must equal
// its pixel count, its width and height must fit the header's 16-bit fields,
// and the stride must hold the width (anything else is a programming error).
std::vector<std::uint8_t> encode_pcx(const IndexedImage& image, const PcxWriteOptions& options = {});

}  // namespace vh
