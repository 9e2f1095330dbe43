#include "aircraft/rasterizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "terrain/numeric.hpp"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vh {
namespace {

// Four pixels of one row are worked on side by side. Every lane does
// exactly the float operations a single pixel would, in the same order, so
// the picture is the same as drawing pixel by pixel.
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

constexpr F4 kLaneCentres{0.5f, 1.5f, 2.5f, 3.5f};

// Bit i set when lane i of `mask` is set.
unsigned lane_bits(I4 mask) {
#if defined(__SSE__)
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
    return (mask[0] & 1u) | (mask[1] & 2u) | (mask[2] & 4u) | (mask[3] & 8u);
#endif
}

F4 splat(float v) { return F4{v, v, v, v}; }

struct ProjectedVertex {
    float sx, sy, depth;
    float u, v;
};

struct ProjectedTriangle {
    std::array<ProjectedVertex, 3> vertices;
    std::uint32_t material;
};

struct Trig {
    float sin, cos;
};

ScreenVertex project(const ModelVertex& vertex, const ModelTriangle& triangle, Trig rotor, Trig yaw, float half_width,
                     float horizon, float focal, float eye_height, float distance) {
    float x = vertex.x, y = vertex.y, z = vertex.z;
    // Rotors turn about their own origin, before the attachment offset.
    if (triangle.spin == PartSpin::Fixed) {
    } else if (triangle.spin == PartSpin::MainRotor) {
        const float x1 = x * rotor.cos + z * rotor.sin;
        z = z * rotor.cos - x * rotor.sin;
        x = x1;
    } else {
        const float y1 = y * rotor.cos - z * rotor.sin;
        z = z * rotor.cos + y * rotor.sin;
        y = y1;
    }
    x += triangle.offset[0];
    y += triangle.offset[1];
    z += triangle.offset[2];
    const float d = z * yaw.cos + x * yaw.sin + distance;
    return {half_width + focal * (x * yaw.cos - z * yaw.sin) / d, horizon + focal * (eye_height - y - 1.25f) / d, d};
}

std::uint32_t floor_u32(float v) { return saturating_cast<std::uint32_t>(std::floor(v)); }
std::uint32_t ceil_u32(float v) { return saturating_cast<std::uint32_t>(std::ceil(v)); }

// Nearest integer, halves away from zero, for t >= 0 or NaN (NaN gives 0).
// The fraction t - trunc(t) of a float is exact, so unlike floor(t + 0.5)
// nothing rounds up by accident.
std::uint32_t round_texel(float t) {
    const std::uint32_t whole = saturating_cast<std::uint32_t>(t);
    return whole + (t - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

// w = n / a is negative exactly when n and a differ in sign and the
// quotient does not round to zero, i.e. |n| > |a| * 2^-150. Returns the
// largest float not above |a| * 2^-150 (NaN or infinity when a is), so
// that for a > 0 "w < 0" is "n < -limit" and for a < 0 it is "n > limit",
// with no division.
float negative_quotient_limit(float a) {
    const double limit = std::fabs(static_cast<double>(a)) * 0x1p-150;
    float f = static_cast<float>(limit);
    if (static_cast<double>(f) > limit) f = std::nextafter(f, 0.0f);
    return f;
}

[[noreturn]] void internal_error(const char* what) { throw std::logic_error(what); }

// The drawing area: the model's screen rectangle and its depth buffer of
// inverse depths (larger is nearer), padded so that four cells can always
// be loaded at once.
struct DepthArea {
    std::uint32_t xmin, ymin, xmax, ymax;
    std::vector<float> cells;
    std::size_t width() const { return xmax - xmin; }
};

class TriangleDrawer {
public:
    TriangleDrawer(const ProjectedTriangle& t, const ModelMaterial& material, Framebuffer& framebuffer,
                   DepthArea& area)
        : fb_(framebuffer), area_(area) {
        const auto& [p0, p1, p2] = t.vertices;
        a_ = (p1.sx - p0.sx) * (p2.sy - p0.sy) - (p2.sx - p0.sx) * (p1.sy - p0.sy);
        // Edge i is opposite vertex i; its weight at (px, py) is
        // ((py - sy_j) * dx_i - (px - sx_j) * dy_i) / A with j the next vertex.
        const ProjectedVertex* v[3] = {&p0, &p1, &p2};
        for (int i = 0; i < 3; ++i) {
            const ProjectedVertex& from = *v[(i + 1) % 3];
            const ProjectedVertex& to = *v[(i + 2) % 3];
            edge_sx_[i] = from.sx;
            edge_sy_[i] = from.sy;
            edge_dx_[i] = to.sx - from.sx;
            edge_dy_[i] = to.sy - from.sy;
            d_[i] = splat(v[i]->depth);
            u_[i] = splat(v[i]->u);
            v_[i] = splat(v[i]->v);
        }
        a4_ = splat(a_);
        limit_ = negative_quotient_limit(a_);
        texture_ = material.texture ? &*material.texture : nullptr;
        colour_ = material.colour;
        if (texture_) {
            if (texture_->width == 0 || texture_->height == 0 ||
                texture_->pixels.size() < std::size_t{texture_->width} * texture_->height) {
                internal_error("texture smaller than its dimensions");
            }
            tw1_ = static_cast<float>(texture_->width - 1);
            th1_ = static_cast<float>(texture_->height - 1);
            draw_zero_ = !material.transparent_zero && texture_->palette[0] != 0x0000FF;
        }
    }

    void draw(const ProjectedTriangle& t) {
        if (std::fabs(a_) < 0.01f) return;  // edge-on (a NaN area is not skipped)
        const auto& [p0, p1, p2] = t.vertices;
        const std::uint32_t y0 = std::max(area_.ymin, floor_u32(std::min({p0.sy, p1.sy, p2.sy})));
        const std::uint32_t y1 = std::min(area_.ymax, ceil_u32(std::max({p0.sy, p1.sy, p2.sy})));
        const std::uint32_t x0 = std::max(area_.xmin, floor_u32(std::min({p0.sx, p1.sx, p2.sx})));
        const std::uint32_t x1 = std::min(area_.xmax, ceil_u32(std::max({p0.sx, p1.sx, p2.sx})));
        if (y0 >= y1 || x0 >= x1) return;
        for (std::uint32_t y = y0; y < y1; ++y) draw_row(y, x0, x1);
    }

private:
    void draw_row(std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
        const float py = static_cast<float>(y) + 0.5f;
        F4 row[3];
        for (int i = 0; i < 3; ++i) row[i] = splat((py - edge_sy_[i]) * edge_dx_[i]);
        const std::size_t fb_row = std::size_t{y} * fb_.width;
        const std::size_t cell_row = (y - area_.ymin) * area_.width();
        for (std::uint32_t x = x0; x < x1; x += 4) {
            const F4 px = __builtin_convertvector(I4{0, 1, 2, 3} + static_cast<std::int32_t>(x), F4) + 0.5f;
            F4 num[3];
            I4 outside = x1 - x >= 4 ? I4{} : I4{0, 1, 2, 3} >= static_cast<std::int32_t>(x1 - x);
            for (int i = 0; i < 3; ++i) {
                num[i] = row[i] - (px - edge_sx_[i]) * edge_dy_[i];
                outside |= a_ > 0 ? num[i] < -limit_ : num[i] > limit_;
            }
            if (lane_bits(~outside) == 0) continue;
            draw_pixels(fb_row + x, cell_row + (x - area_.xmin), num, outside);
        }
    }

    // Up to four pixels from `fb_at` on, whose cells start at `cell_at`.
    void draw_pixels(std::size_t fb_at, std::size_t cell_at, const F4 (&num)[3], I4 outside) {
        const F4 w0 = num[0] / a4_, w1 = num[1] / a4_, w2 = num[2] / a4_;
        const F4 iz = (w0 / d_[0] + w1 / d_[1]) + w2 / d_[2];
        F4 cells;
        std::memcpy(&cells, area_.cells.data() + cell_at, sizeof cells);
        unsigned draw = lane_bits(~outside & (iz > cells));
        if (draw == 0) return;
        if (!texture_) {
            for (; draw; draw &= draw - 1) {
                const int lane = __builtin_ctz(draw);
                area_.cells[cell_at + lane] = iz[lane];
                fb_.pixels[fb_at + lane] = colour_;
            }
            return;
        }
        F4 u = ((w0 * u_[0] / d_[0] + w1 * u_[1] / d_[1]) + w2 * u_[2] / d_[2]) / iz;
        F4 v = ((w0 * v_[0] / d_[0] + w1 * v_[1] / d_[1]) + w2 * v_[2] / d_[2]) / iz;
        // Clamp to [0, 1]; NaN stays NaN (and then reads texel column 0).
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        const F4 tx = u * tw1_, ty = v * th1_;
        for (; draw; draw &= draw - 1) {
            const int lane = __builtin_ctz(draw);
            const std::size_t texel_at =
                std::size_t{round_texel(ty[lane])} * texture_->width + round_texel(tx[lane]);
            const std::uint8_t texel = texture_->pixels[texel_at];
            if (texel == 0 && !draw_zero_) continue;
            area_.cells[cell_at + lane] = iz[lane];
            fb_.pixels[fb_at + lane] = texture_->palette[texel];
        }
    }

    Framebuffer& fb_;
    DepthArea& area_;
    float a_;
    F4 a4_;
    float limit_;
    float edge_sx_[3], edge_sy_[3], edge_dx_[3], edge_dy_[3];
    F4 d_[3], u_[3], v_[3];
    const IndexedImage* texture_ = nullptr;
    std::uint32_t colour_ = 0;
    float tw1_ = 0, th1_ = 0;
    bool draw_zero_ = true;
};

}  // namespace

ScreenVertex project_vertex(const ModelTriangle& triangle, const ModelVertex& vertex, std::uint32_t width,
                            float horizon, float focal, float view_yaw, float eye_height, float distance,
                            float rotor_phase) {
    return project(vertex, triangle, {std::sin(rotor_phase), std::cos(rotor_phase)},
                   {std::sin(view_yaw), std::cos(view_yaw)}, static_cast<float>(width) * 0.5f, horizon, focal,
                   eye_height, distance);
}

void draw_aircraft(const AircraftModel& model, Framebuffer& framebuffer, float horizon, float focal, float view_yaw,
                   float eye_height, float distance, float rotor_phase) {
    const std::uint32_t w = framebuffer.width;
    const std::uint32_t h = framebuffer.height;
    if (framebuffer.pixels.size() < std::size_t{w} * h) internal_error("framebuffer smaller than its dimensions");

    const Trig rotor{std::sin(rotor_phase), std::cos(rotor_phase)};
    const Trig yaw{std::sin(view_yaw), std::cos(view_yaw)};
    const float half_width = static_cast<float>(w) * 0.5f;

    std::vector<ProjectedTriangle> projected;
    projected.reserve(model.triangles.size());
    DepthArea area{w, h, 0, 0, {}};
    for (const ModelTriangle& t : model.triangles) {
        if (t.material >= model.materials.size()) internal_error("triangle refers to a missing material");
        ProjectedTriangle& p = projected.emplace_back();
        p.material = t.material;
        for (std::size_t i = 0; i < 3; ++i) {
            const ScreenVertex v = project(t.vertices[i], t, rotor, yaw, half_width, horizon, focal, eye_height, distance);
            p.vertices[i] = {v.sx, v.sy, v.depth, t.vertices[i].u, t.vertices[i].v};
            area.xmin = std::min(area.xmin, floor_u32(v.sx));
            area.ymin = std::min(area.ymin, floor_u32(v.sy));
            area.xmax = std::min(w, std::max(area.xmax, ceil_u32(v.sx)));
            area.ymax = std::min(h, std::max(area.ymax, ceil_u32(v.sy)));
        }
    }
    if (area.xmin >= area.xmax || area.ymin >= area.ymax) return;
    area.cells.assign(area.width() * (area.ymax - area.ymin) + 3, 0.0f);

    for (const ProjectedTriangle& t : projected) {
        TriangleDrawer(t, model.materials[t.material], framebuffer, area).draw(t);
    }
}

}  // namespace vh
