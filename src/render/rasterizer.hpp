#pragma once

#include <cstdint>

#include "core/framebuffer.hpp"
#include "formats/aircraft_model.hpp"
#include "render/pixel_rect.hpp"

namespace vh {

// Draws the model over the framebuffer, seen by the chase camera `distance`
// units behind it, `eye_height` above it and turned by `view_yaw`, with its
// own depth buffer over the model's screen rectangle. Works at the vector
// width of simd_level(); every width draws the same picture. Triangles that
// lie wholly in `covered` may be left out (see PixelRect).
void draw_aircraft(const AircraftModel& model, Framebuffer& framebuffer, float horizon, float focal, float view_yaw,
                   float eye_height, float distance, float rotor_phase, const PixelRect& covered = {});

// Where draw_aircraft puts one vertex: screen column and row, and its depth
// in front of the camera.
struct ScreenVertex {
    float sx, sy, depth;
};

// The projection of `vertex` of `triangle` (its rotor turn and attachment
// offset included) into a framebuffer `width` pixels wide, with the
// arguments of draw_aircraft.
ScreenVertex project_vertex(const ModelTriangle& triangle, const ModelVertex& vertex, std::uint32_t width,
                            float horizon, float focal, float view_yaw, float eye_height, float distance,
                            float rotor_phase);

}  // namespace vh
