#pragma once

#include "aircraft/model.hpp"
#include "terrain/framebuffer.hpp"

namespace vh {

// Draws the model over the framebuffer, seen by the chase camera `distance`
// units behind it, `eye_height` above it and turned by `view_yaw`, with its
// own depth buffer over the model's screen rectangle.
void draw_aircraft(const AircraftModel& model, Framebuffer& framebuffer, float horizon, float focal, float view_yaw,
                   float eye_height, float distance, float rotor_phase);

}  // namespace vh
