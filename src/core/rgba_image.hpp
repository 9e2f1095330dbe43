#pragma once

#include "core/pixel_grid.hpp"

namespace vh {

// A picture with see-through parts, for files outside the flight (the
// program's icon): width x height pixels 0xAARRGGBB, row by row from the
// top, alpha not premultiplied (0 is fully see-through).
using RgbaImage = PixelGrid<struct StraightRgbaPixels>;

}  // namespace vh
