#pragma once

#include <cstdint>

#include "core/framebuffer.hpp"
#include "formats/aircraft_model.hpp"

namespace vh {

// Draws the model over the framebuffer, seen by the chase camera `distance`
// units behind it, `eye_height` above it and turned by `view_yaw`, with its
// own depth buffer over the model's screen rectangle.
void draw_aircraft(const AircraftModel& model, Framebuffer& framebuffer, float horizon, float focal, float view_yaw,
                   float eye_height, float distance, float rotor_phase);

// The vector width the rasterizer works at: SSE (every x86-64 processor)
// or AVX2. Both draw the same picture.
enum class AircraftSimd { Baseline, Avx2 };

// The widest one this processor runs.
AircraftSimd best_aircraft_simd();

// draw_aircraft at a given width; Avx2 needs a processor that has it.
void draw_aircraft(const AircraftModel& model, Framebuffer& framebuffer, float horizon, float focal, float view_yaw,
                   float eye_height, float distance, float rotor_phase, AircraftSimd simd);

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
