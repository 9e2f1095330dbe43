#pragma once

#include <cstdint>
#include <span>

#include "core/indexed_image.hpp"
#include "core/load_error.hpp"

namespace vh {

// Decodes one LZP1 image (an archive entry's bytes). Every error has the
// kind invalid data.
LoadResult<IndexedImage> decode_lzp1(std::span<const std::uint8_t> bytes);

}  // namespace vh
