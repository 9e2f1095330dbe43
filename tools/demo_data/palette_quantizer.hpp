#pragma once

#include <cstdint>
#include <span>

#include "core/indexed_image.hpp"

namespace vh::demo {

// Turns a true-colour picture (0x00RRGGBB per pixel, row by row) into a
// 256-colour palette picture: the palette comes from a median cut of the
// picture's own colours, and each pixel takes its nearest palette entry.
IndexedImage quantize_to_palette(std::span<const std::uint32_t> pixels, std::uint32_t width,
                                 std::uint32_t height);

}  // namespace vh::demo
