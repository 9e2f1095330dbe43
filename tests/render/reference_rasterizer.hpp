#pragma once

#include "core/framebuffer.hpp"
#include "formats/aircraft_model.hpp"

namespace vh::test {

// The helicopter drawn the plain way: every formula evaluated literally for
// each pixel of each triangle's rectangle. The real rasterizer must give the
// very same pixels.
void draw_aircraft_reference(const AircraftModel& model, Framebuffer& framebuffer, float horizon, float focal,
                             float view_yaw, float eye_height, float distance, float rotor_phase);

}  // namespace vh::test
