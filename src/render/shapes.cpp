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

// The smallest whole number not below v, saturated: pixel_of's twin, for
// the same reason (std::ceil is a call into the maths library).
[[gnu::always_inline]] inline std::int64_t ceil_of(float v) {
    constexpr float kReach = 1e15f;
    if (!(v > -kReach && v < kReach)) return saturating_cast<std::int64_t>(v);
    const auto i = static_cast<std::int64_t>(v);
    return v > static_cast<float>(i) ? i + 1 : i;
}

// Mixes n pixels from p on with `colour` by `weight`, exactly as blend()
// mixes one, four at a time where the processor allows: a tinted plate is
// a few thousand pixels, and the frame pays for it every time. Kept out of
// line: inlined into fill_box, it made fill_box's plain fills measurably
// slower (a checkpoint's note, 5.2 us against 7.1).
[[gnu::noinline]] void blend_pixels(std::uint32_t* p, std::size_t n, std::uint32_t colour, std::uint32_t weight) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each channel widened to 16 bits: c * (256 - t) + k * t stays below
    // 2^16, and its top byte is the channel blend() gives.
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i k = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour & 0xFFFFFFu)), zero);
    const __m128i kt = _mm_mullo_epi16(k, _mm_set1_epi16(static_cast<short>(weight)));
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), keep), kt), 8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), keep), kt), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
    }
#endif
    for (; i < n; ++i) p[i] = blend(p[i], colour, weight);
}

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
    const float step_x = steps == 0 ? 0.0f : dx / static_cast<float>(steps);
    const float step_y = steps == 0 ? 0.0f : dy / static_cast<float>(steps);
    // Most lines (a track's short steps) lie wholly inside: their pixels are
    // set without a test each. Every step's pixel lies between the ends'
    // pixels, give or take one for the rounding of the steps.
    const std::int64_t ax = pixel_of(a.x), ay = pixel_of(a.y), bx = pixel_of(b.x), by = pixel_of(b.y);
    const std::int64_t reach_x = along_x ? 1 : before + 1, reach_y = along_x ? before + 1 : 1;
    if (std::min(ax, bx) - reach_x >= bb.left && std::max(ax, bx) + reach_x + width <= bb.right &&
        std::min(ay, by) - reach_y >= bb.top && std::max(ay, by) + reach_y + width <= bb.bottom) {
        std::uint32_t* const pixels = fb.pixels.data();
        const auto stride = static_cast<std::int64_t>(fb.width);
        for (std::int64_t i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i);
            const std::int64_t x = pixel_of(a.x + step_x * t);
            const std::int64_t y = pixel_of(a.y + step_y * t);
            if (along_x) {
                std::uint32_t* p = pixels + (y - before) * stride + x;
                for (std::int64_t k = 0; k < width; ++k, p += stride) *p = colour;
            } else {
                std::uint32_t* p = pixels + y * stride + x - before;
                for (std::int64_t k = 0; k < width; ++k) p[k] = colour;
            }
        }
        return;
    }
    for (std::int64_t i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i);
        const std::int64_t x = pixel_of(a.x + step_x * t);
        const std::int64_t y = pixel_of(a.y + step_y * t);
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
    const std::int64_t y0 = std::max(bb.top, pixel_of(std::min({a.y, b.y, c.y})));
    const std::int64_t y1 = std::min(bb.bottom, pixel_of(std::max({a.y, b.y, c.y})) + 1);
    const float sign = area > 0 ? 1.0f : -1.0f;
    const std::array<std::pair<ScreenPoint, ScreenPoint>, 3> edges{{{a, b}, {b, c}, {c, a}}};
    // Row by row: each edge keeps the pixel centres on one side of it, a
    // bound on px that is linear in the row; the span is where all three hold.
    for (std::int64_t y = y0; y < y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        float lo = static_cast<float>(bb.left), hi = static_cast<float>(bb.right);
        bool empty = false;
        for (const auto& [p, q] : edges) {
            // sign * ((q.x - p.x)(py - p.y) - (q.y - p.y)(px - p.x)) >= 0
            const float k = -sign * (q.y - p.y);
            const float c0 = sign * (q.x - p.x) * (py - p.y) + sign * (q.y - p.y) * p.x;
            if (k > 0) lo = std::max(lo, -c0 / k);
            else if (k < 0) hi = std::min(hi, -c0 / k);
            else if (c0 < 0) empty = true;
        }
        if (empty || lo > hi) continue;
        const std::int64_t x0 = std::max(bb.left, ceil_of(lo - 0.5f));
        const std::int64_t x1 = std::min(bb.right, pixel_of(hi - 0.5f) + 1);
        if (x0 < x1) span(fb, bb, y, x0, x1, colour);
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
    if (!finite(centre) || !std::isfinite(radius) || !std::isfinite(ring) || !(radius > 0)) return;
    const std::int64_t y0 = std::max(bb.top, pixel_of(centre.y - radius)), y1 = std::min(bb.bottom, pixel_of(centre.y + radius) + 1);
    const float inner = std::max(0.0f, radius - ring);
    // Row by row: the disc's span, and within it the span inside the ring.
    const auto half_width = [&](float r, float dy) { return r > std::fabs(dy) ? std::sqrt(r * r - dy * dy) : -1.0f; };
    for (std::int64_t y = y0; y < y1; ++y) {
        const float dy = static_cast<float>(y) + 0.5f - centre.y;
        const float outer_half = half_width(radius, dy);
        if (outer_half < 0) continue;
        // Pixels whose centres lie within the span.
        const std::int64_t xa = std::max(bb.left, ceil_of(centre.x - outer_half - 0.5f));
        const std::int64_t xb = std::min(bb.right, pixel_of(centre.x + outer_half - 0.5f) + 1);
        if (xa >= xb) continue;
        const float inner_half = half_width(inner, dy);
        std::int64_t ia = xb, ib = xb;
        if (inner_half >= 0) {
            ia = std::max(xa, ceil_of(centre.x - inner_half - 0.5f));
            ib = std::min(xb, pixel_of(centre.x + inner_half - 0.5f) + 1);
            ib = std::max(ib, ia);
        }
        // The ring's pixels left of the inside, the inside, the ring's right.
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        const std::int64_t left_end = std::min(ia, xb);
        fill_pixels(row + xa, static_cast<std::size_t>(left_end - xa), ring_colour);
        blend_pixels(row + ia, static_cast<std::size_t>(ib - ia), colour, std::min<std::uint32_t>(weight, 256));
        if (ib < xb) fill_pixels(row + ib, static_cast<std::size_t>(xb - ib), ring_colour);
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
            blend_pixels(row + x0, static_cast<std::size_t>(x1 - x0), colour, weight);
        }
    }
}

}  // namespace vh
