#pragma once

#include <cstdint>

#include "core/rgba_image.hpp"
#include "formats/aircraft_model.hpp"

namespace vh::icon {

// The program's icon: the helicopter seen side-on from a little above, nose
// to the right, rotors at a fixed angle, drawn by the flight's own
// rasterizer and centred in a square of `size` x `size` pixels with a small
// margin. Everything around it is see-through; its edges are smoothed by
// drawing at a multiple of the size and averaging.
RgbaImage draw_icon(const AircraftModel& model, std::uint32_t size);

}  // namespace vh::icon
