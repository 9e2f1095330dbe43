#pragma once

#include <cmath>
#include <cstdint>

#include "core/framebuffer.hpp"
#include "core/numeric.hpp"
#include "render/pixel_rect.hpp"

namespace vh {

// Flat shapes drawn straight into the frame for the map and the training
// aids, each cut at `clip` (and at the frame's edges).

// A point of the frame in pixels; pixel (x, y) covers [x, x + 1) x [y, y + 1).
struct ScreenPoint {
    float x = 0;
    float y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// A line from a to b, `thickness` pixels wide: one step per pixel along its
// longer axis, each step `thickness` pixels across.
void draw_line(Framebuffer& framebuffer, const PixelRect& clip, ScreenPoint a, ScreenPoint b, float thickness,
               std::uint32_t colour);

// The pixels whose centres lie in the triangle, either winding.
void fill_triangle(Framebuffer& framebuffer, const PixelRect& clip, ScreenPoint a, ScreenPoint b, ScreenPoint c,
                   std::uint32_t colour);

// An arrow of `half_length` pixels from its centre to its tip, turned
// `angle` radians clockwise from pointing up, with a dark outline.
void draw_arrow(Framebuffer& framebuffer, const PixelRect& clip, ScreenPoint centre, float angle, float half_length,
                std::uint32_t colour, std::uint32_t outline);

// A disc of `radius` pixels: its pixels mixed with `colour` by `weight`
// (0 to 256, 256 paints over them), and a ring `ring` pixels wide at its
// edge in `ring_colour` (none when 0).
void fill_disc(Framebuffer& framebuffer, const PixelRect& clip, ScreenPoint centre, float radius, std::uint32_t colour,
               std::uint32_t weight, float ring, std::uint32_t ring_colour);

// Columns [x0, x1) of rows [y0, y1) mixed with `colour` by `weight`.
void fill_box(Framebuffer& framebuffer, const PixelRect& clip, std::int64_t x0, std::int64_t y0, std::int64_t x1,
              std::int64_t y1, std::uint32_t colour, std::uint32_t weight = 256);

// The pixel a coordinate falls in.
inline std::int64_t pixel_of(float v) { return saturating_cast<std::int64_t>(std::floor(v)); }

// The whole frame as a clip.
inline PixelRect whole_frame(const Framebuffer& framebuffer) { return {0, 0, framebuffer.width, framebuffer.height}; }

}  // namespace vh
