#pragma once

#include <cstdint>
#include <span>

#include "core/indexed_image.hpp"
#include "core/load_error.hpp"

namespace vh {

// Decodes one LZP1 image (an archive entry's bytes). Every error has the
// kind invalid data.
LoadResult<IndexedImage> decode_lzp1(std::span<const std::uint8_t> bytes);

// The pixel count (width x height) an LZP1 image states, after the same
// header checks as decode_lzp1: what its decoded pixels will take, known
// before anything is decoded.
LoadResult<std::uint64_t> lzp1_pixel_count(std::span<const std::uint8_t> bytes);

}  // namespace vh
