#include "render/shapes.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/numeric.hpp"
#include "render/colour.hpp"
#include "render/pixel_fill.hpp"

namespace vh {
namespace {

// The clip within the frame, as signed bounds.
struct Bounds {
    std::int64_t left, top, right, bottom;
};
Bounds bounds(const Framebuffer& fb, const PixelRect& clip) {
    return {std::min<std::int64_t>(clip.left, fb.width), std::min<std::int64_t>(clip.top, fb.height),
            std::min<std::int64_t>(clip.right, fb.width), std::min<std::int64_t>(clip.bottom, fb.height)};
}

void span(Framebuffer& fb, const Bounds& b, std::int64_t y, std::int64_t x0, std::int64_t x1, std::uint32_t colour) {
    if (y < b.top || y >= b.bottom) return;
    x0 = std::max(x0, b.left);
    x1 = std::min(x1, b.right);
    if (x0 >= x1) return;
    fill_pixels(fb.pixels.data() + static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x0),
                static_cast<std::size_t>(x1 - x0), colour);
}

// Cuts the segment p0-p1 to the box [x0, x1] x [y0, y1] (Liang-Barsky);
// false when nothing of it is inside.
bool clip_segment(ScreenPoint& p0, ScreenPoint& p1, float x0, float y0, float x1, float y1) {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    float t0 = 0, t1 = 1;
    const std::array<float, 4> p{-dx, dx, -dy, dy};
    const std::array<float, 4> q{p0.x - x0, x1 - p0.x, p0.y - y0, y1 - p0.y};
    for (std::size_t i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const ScreenPoint a{p0.x + t0 * dx, p0.y + t0 * dy};
    p1 = {p0.x + t1 * dx, p0.y + t1 * dy};
    p0 = a;
    return true;
}

// Twice the signed area of the triangle a, b, c.
float edge(ScreenPoint a, ScreenPoint b, ScreenPoint c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

bool finite(ScreenPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void draw_line(Framebuffer& fb, const PixelRect& clip, ScreenPoint a, ScreenPoint b, float thickness,
               std::uint32_t colour) {
    const Bounds bb = bounds(fb, clip);
    if (bb.left >= bb.right || bb.top >= bb.bottom || !finite(a) || !finite(b) || !std::isfinite(thickness)) return;
    if (!clip_segment(a, b, static_cast<float>(bb.left) - thickness, static_cast<float>(bb.top) - thickness,
                      static_cast<float>(bb.right) + thickness, static_cast<float>(bb.bottom) + thickness))
        return;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const auto steps = saturating_cast<std::int64_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    const std::int64_t width = std::max<std::int64_t>(1, saturating_cast<std::int64_t>(std::round(thickness)));
    const std::int64_t before = width / 2;
    const bool along_x = std::fabs(dx) >= std::fabs(dy);
    for (std::int64_t i = 0; i <= steps; ++i) {
        const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
        const std::int64_t x = pixel_of(a.x + dx * t);
        const std::int64_t y = pixel_of(a.y + dy * t);
        if (along_x) {
            for (std::int64_t k = y - before; k < y - before + width; ++k) span(fb, bb, k, x, x + 1, colour);
        } else {
            span(fb, bb, y, x - before, x - before + width, colour);
        }
    }
}

void fill_triangle(Framebuffer& fb, const PixelRect& clip, ScreenPoint a, ScreenPoint b, ScreenPoint c,
                   std::uint32_t colour) {
    const Bounds bb = bounds(fb, clip);
    const float area = edge(a, b, c);
    if (!(std::fabs(area) > 1e-6f) || !finite(a) || !finite(b) || !finite(c)) return;
    const std::int64_t x0 = std::max(bb.left, pixel_of(std::min({a.x, b.x, c.x})));
    const std::int64_t x1 = std::min(bb.right, pixel_of(std::max({a.x, b.x, c.x})) + 1);
    const std::int64_t y0 = std::max(bb.top, pixel_of(std::min({a.y, b.y, c.y})));
    const std::int64_t y1 = std::min(bb.bottom, pixel_of(std::max({a.y, b.y, c.y})) + 1);
    const float sign = area > 0 ? 1.0f : -1.0f;
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        for (std::int64_t x = x0; x < x1; ++x) {
            const ScreenPoint p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            if (sign * edge(a, b, p) >= 0 && sign * edge(b, c, p) >= 0 && sign * edge(c, a, p) >= 0) row[x] = colour;
        }
    }
}

void draw_arrow(Framebuffer& fb, const PixelRect& clip, ScreenPoint centre, float angle, float half_length,
                std::uint32_t colour, std::uint32_t outline) {
    if (!finite(centre) || !std::isfinite(angle) || !std::isfinite(half_length)) return;
    const ScreenPoint dir{std::sin(angle), -std::cos(angle)};
    const ScreenPoint side{std::cos(angle), std::sin(angle)};
    const float border = std::max(1.0f, half_length / 5);
    const auto shape = [&](float l, std::uint32_t fill) {
        const auto at = [&](float along, float across) {
            return ScreenPoint{centre.x + l * (along * dir.x + across * side.x),
                               centre.y + l * (along * dir.y + across * side.y)};
        };
        const ScreenPoint tip = at(1, 0), left = at(-0.8f, -0.7f), notch = at(-0.35f, 0), right = at(-0.8f, 0.7f);
        fill_triangle(fb, clip, tip, left, notch, fill);
        fill_triangle(fb, clip, tip, notch, right, fill);
    };
    shape(half_length + border * 1.6f, outline);
    shape(half_length, colour);
}

void fill_disc(Framebuffer& fb, const PixelRect& clip, ScreenPoint centre, float radius, std::uint32_t colour,
               std::uint32_t weight, float ring, std::uint32_t ring_colour) {
    const Bounds bb = bounds(fb, clip);
    if (!finite(centre) || !std::isfinite(radius) || !std::isfinite(ring)) return;
    const std::int64_t x0 = std::max(bb.left, pixel_of(centre.x - radius)), x1 = std::min(bb.right, pixel_of(centre.x + radius) + 1);
    const std::int64_t y0 = std::max(bb.top, pixel_of(centre.y - radius)), y1 = std::min(bb.bottom, pixel_of(centre.y + radius) + 1);
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        for (std::int64_t x = x0; x < x1; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - centre.x, static_cast<float>(y) + 0.5f - centre.y);
            if (d > radius) continue;
            row[x] = d > radius - ring ? ring_colour : blend(row[x], colour, std::min<std::uint32_t>(weight, 256));
        }
    }
}

void fill_box(Framebuffer& fb, const PixelRect& clip, std::int64_t x0, std::int64_t y0, std::int64_t x1,
              std::int64_t y1, std::uint32_t colour, std::uint32_t weight) {
    const Bounds bb = bounds(fb, clip);
    x0 = std::max(x0, bb.left);
    x1 = std::min(x1, bb.right);
    for (std::int64_t y = std::max(y0, bb.top); y < std::min(y1, bb.bottom) && x0 < x1; ++y) {
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        if (weight >= 256) {
            fill_pixels(row + x0, static_cast<std::size_t>(x1 - x0), colour);
        } else {
            for (std::int64_t x = x0; x < x1; ++x) row[x] = blend(row[x], colour, weight);
        }
    }
}

}  // namespace vh
