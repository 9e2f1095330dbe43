#pragma once

#include "core/pixel_grid.hpp"

namespace vh {

// The picture every view is drawn into: width x height pixels 0x00RRGGBB,
// row by row from the top. Allocated once at start-up, redrawn every frame.
using Framebuffer = PixelGrid<struct OpaqueRgbPixels>;

}  // namespace vh
