#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/framebuffer.hpp"
#include "formats/aircraft_model.hpp"
#include "render/pixel_rect.hpp"

namespace vh {

// How a pixel's depth and texel are found. Exact: division by division, the
// helicopter's picture, the same at every vector width. Quick: from
// reciprocals taken once per triangle, a division per group of pixels; the
// same pixels covered, depths and texels within rounding of Exact's, for
// drawings that need no exact picture.
enum class Shading { Exact, Quick };

// Draws the model over the framebuffer, seen by the chase camera `distance`
// units behind it, `eye_height` above it and turned by `view_yaw`, with its
// own depth buffer over the model's screen rectangle. Works at the vector
// width of simd_level(); every width draws the same picture. Triangles that
// lie wholly in `covered` may be left out (see PixelRect).
void draw_aircraft(const AircraftModel& model, Framebuffer& framebuffer, float horizon, float focal, float view_yaw,
                   float eye_height, float distance, float rotor_phase, const PixelRect& covered = {},
                   Shading shading = Shading::Exact);

// A triangle as the rasterizer draws it: each vertex's column, row and
// depth on the frame and its texture coordinates, and its material.
struct FrameVertex {
    float sx, sy, depth;
    float u, v;
};
struct FrameTriangle {
    std::array<FrameVertex, 3> vertices;
    std::uint32_t material;
};

// Draws triangles already put on the frame, in order, as draw_aircraft
// draws a model's: with a depth buffer of their own over the screen
// rectangle of all their vertices. `materials` holds every material named.
void draw_frame_triangles(std::span<const FrameTriangle> triangles, std::span<const ModelMaterial> materials,
                          Framebuffer& framebuffer, const PixelRect& covered, Shading shading);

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
