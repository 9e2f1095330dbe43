#pragma once

#include <cstdint>
#include <vector>

#include "formats/aircraft_model.hpp"

namespace vh {

// Which way each triangle of `model` faces, where that is known: +1 when
// the triangle is part of a closed surface wound outward, so that it faces
// the camera exactly when its area on the frame (x right, y down) is
// positive; -1 on a closed surface wound inward, facing the camera when that
// area is negative; 0 when it is not on a closed, opaque surface and may be
// seen from either side.
//
// A surface is closed when every edge of each of its triangles is shared,
// the other way round, by exactly one other triangle of it, and opaque when
// none of its textures has texels that are left out. The triangles of a
// part that spins are joined only to those that turn with them. The back of
// a closed, opaque surface is always hidden by its front, so those
// triangles need not be drawn while they face away.
std::vector<std::int8_t> closed_surface_facing(const AircraftModel& model);

}  // namespace vh
