#pragma once

#include <cstdint>
#include <span>

#include "core/indexed_image.hpp"
#include "core/load_error.hpp"

namespace vh {

// A model texture: an 8-bit run-length PCX with its 256-colour palette, or
// an LZP1 image (handed to the LZP1 decoder).
LoadResult<IndexedImage> decode_texture(std::span<const std::uint8_t> bytes);

// The pixel count a texture's header states, after the same header checks
// as decode_texture (their errors alike): what the decoded picture will
// take, known before anything is decoded.
LoadResult<std::uint64_t> texture_pixel_count(std::span<const std::uint8_t> bytes);

}  // namespace vh
