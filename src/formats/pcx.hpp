#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/indexed_image.hpp"
#include "core/load_error.hpp"
#include "formats/archive.hpp"

namespace vh {

// A model texture: an 8-bit run-length PCX with its 256-colour palette, or
// an LZP1 image (handed to the LZP1 decoder).
LoadResult<IndexedImage> decode_texture(std::span<const std::uint8_t> bytes);

// Reads the entry `name` and decodes it as a texture.
LoadResult<IndexedImage> read_texture(ResourceArchive& archive, std::string_view name);

}  // namespace vh
