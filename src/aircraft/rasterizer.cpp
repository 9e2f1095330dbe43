#include "aircraft/rasterizer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "terrain/numeric.hpp"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vh {
namespace {

// Four vertices, pixels or columns are worked on side by side. Every lane
// does exactly the float operations a single one would, in the same order,
// so the picture is the same as drawing pixel by pixel.
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using U4 = std::uint32_t __attribute__((vector_size(16)));

constexpr I4 kLanes{0, 1, 2, 3};

// Bit i set when lane i of `mask` is set.
unsigned lane_bits(I4 mask) {
#if defined(__SSE__)
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
    return (mask[0] & 1u) | (mask[1] & 2u) | (mask[2] & 4u) | (mask[3] & 8u);
#endif
}

F4 splat(float v) { return F4{v, v, v, v}; }

// Pixel centres x + 0.5 of four columns from x on.
F4 column_centres(std::uint32_t x) {
    return __builtin_convertvector(kLanes + static_cast<std::int32_t>(x), F4) + 0.5f;
}

// Textures hold at most this many texels (more than any reader makes), so
// that texel coordinates and indices are exact in floats.
constexpr std::size_t kMaxTexels = std::size_t{1} << 24;

// Four float-to-integer conversions that saturate like saturating_cast:
// NaN becomes 0, and values are held to [0, 2^24], beyond any texel index.
I4 saturating_texels(F4 t) {
    const F4 zero{}, top = splat(static_cast<float>(kMaxTexels));
#if defined(__SSE__)
    // maxps yields its second operand when the first is NaN.
    t = _mm_min_ps(_mm_max_ps(t, zero), top);
#else
    t = t == t ? t : zero;
    t = t < zero ? zero : (t > top ? top : t);
#endif
    return __builtin_convertvector(t, I4);  // the fraction is dropped
}

// Nearest whole number, halves away from zero, of t in [0, 2^24] (NaN
// gives 0). The fraction t - trunc(t) of a float is exact, so unlike
// floor(t + 0.5) nothing rounds up by accident.
F4 round_texels(F4 t) {
    const F4 whole = __builtin_convertvector(saturating_texels(t), F4);
    return whole + (t - whole >= 0.5f ? 1.0f : 0.0f);  // NaN compares false
}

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

// The three vertices of a triangle projected side by side (lane 3 repeats
// vertex 0): turned with a rotor, attached, and seen by the camera.
struct Projection {
    F4 sx, sy, depth;
};

Projection project(const ModelTriangle& triangle, Trig rotor, Trig yaw, float half_width, float horizon, float focal,
                   float eye_height, float distance) {
    const auto& [a, b, c] = triangle.vertices;
    F4 x{a.x, b.x, c.x, a.x}, y{a.y, b.y, c.y, a.y}, z{a.z, b.z, c.z, a.z};
    // Rotors turn about their own origin, before the attachment offset.
    if (triangle.spin == PartSpin::Fixed) {
    } else if (triangle.spin == PartSpin::MainRotor) {
        const F4 x1 = x * rotor.cos + z * rotor.sin;
        z = z * rotor.cos - x * rotor.sin;
        x = x1;
    } else {
        const F4 y1 = y * rotor.cos - z * rotor.sin;
        z = z * rotor.cos + y * rotor.sin;
        y = y1;
    }
    x += triangle.offset[0];
    y += triangle.offset[1];
    z += triangle.offset[2];
    const F4 d = z * yaw.cos + x * yaw.sin + distance;
    return {half_width + focal * (x * yaw.cos - z * yaw.sin) / d, horizon + focal * (eye_height - y - 1.25f) / d, d};
}

std::uint32_t floor_u32(float v) { return saturating_cast<std::uint32_t>(std::floor(v)); }
std::uint32_t ceil_u32(float v) { return saturating_cast<std::uint32_t>(std::ceil(v)); }

// w = n / a is negative exactly when n and a differ in sign and the
// quotient does not round to zero, i.e. |n| > |a| * 2^-150. Returns the
// largest float not above |a| * 2^-150 (NaN or infinity when a is), so
// that for a > 0 "w < 0" is "n < -limit" and for a < 0 it is "n > limit",
// with no division.
float negative_quotient_limit(float a) {
    const double limit = std::fabs(static_cast<double>(a)) * 0x1p-150;
    float f = static_cast<float>(limit);
    if (static_cast<double>(f) > limit) f = std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) - 1);
    return f;
}

[[noreturn]] void internal_error(const char* what) { throw std::logic_error(what); }

// The smallest and largest non-NaN values seen, and whether a NaN was seen,
// lane by lane.
struct Extent {
    F4 lo = splat(std::numeric_limits<float>::infinity());
    F4 hi = splat(-std::numeric_limits<float>::infinity());
    I4 nan{};
    void add(F4 v) {
        nan |= v != v;
        lo = v < lo ? v : lo;  // a NaN lane compares false and stays out
        hi = v > hi ? v : hi;
    }
    // The least floor and the greatest ceiling of every value seen, both
    // saturated (NaN counts as 0). Floor, ceiling and saturation keep order,
    // so they need only be taken of the extremes.
    std::uint32_t least_floor() const {
        if (lane_bits(nan) != 0) return 0;
        return floor_u32(std::min({lo[0], lo[1], lo[2], lo[3]}));
    }
    std::uint32_t greatest_ceiling() const { return ceil_u32(std::max({hi[0], hi[1], hi[2], hi[3]})); }
};

// The drawing area: the model's screen rectangle and its depth buffer of
// inverse depths (larger is nearer).
struct DepthArea {
    std::uint32_t xmin, ymin, xmax, ymax;
    std::vector<float> cells;
    std::size_t width() const { return xmax - xmin; }
};

// Pixels found inside one triangle, waiting to be shaded four at a time.
// The triangles are small: gathering their pixels first keeps all four
// lanes of every division busy however the rows fall on groups of four
// columns, and needs no branch per group. Pixels of one triangle never share
// a depth cell, so their order does not matter.
struct PixelBatch {
    static constexpr std::size_t kCapacity = 256;
    static constexpr std::size_t kRoom = kCapacity + 4;  // a whole group is written past the last pixel
    std::uint32_t x[kRoom] = {};
    std::uint32_t y[kRoom] = {};
    std::size_t count = 0;
};

// The set lanes of a four-bit lane mask, for adding them to a batch: how
// many (bits 0-2), the first one (bits 3-4), and bit 7 when they are not
// one run.
constexpr std::array<std::uint8_t, 16> kLaneRuns = [] {
    std::array<std::uint8_t, 16> runs{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        const unsigned first = mask == 0 ? 0 : static_cast<unsigned>(std::countr_zero(mask));
        const unsigned run = mask >> first;
        const bool one_run = (run & (run + 1)) == 0;
        runs[mask] = static_cast<std::uint8_t>(std::popcount(mask) | first << 3 | (one_run ? 0 : 0x80));
    }
    return runs;
}();

// Draws one triangle. Its weights at a pixel centre (px, py) are
// w_i = ((py - sy_i) * dx_i - (px - sx_i) * dy_i) / A, edge i running from
// vertex i + 1 (sx_i, sy_i) by (dx_i, dy_i) to vertex i + 2. Flipping the
// signs of dx_i, dy_i and A together when A < 0 changes no rounding, so
// with |A| the pixel is outside edge i exactly when its numerator n_i has
// n_i / |A| < 0, that is n_i < -limit.
//
// Everything the loops read is held in locals: the framebuffer and depth
// stores cannot then force them to be reloaded.
template <bool kTextured>
void draw_triangle(const ProjectedTriangle& t, const ModelMaterial& material, float signed_area, Framebuffer& fb,
                   DepthArea& depth, PixelBatch& batch) {
    const auto& [p0, p1, p2] = t.vertices;
    const std::uint32_t y0 = std::max(depth.ymin, floor_u32(std::min({p0.sy, p1.sy, p2.sy})));
    const std::uint32_t y1 = std::min(depth.ymax, ceil_u32(std::max({p0.sy, p1.sy, p2.sy})));
    const std::uint32_t x0 = std::max(depth.xmin, floor_u32(std::min({p0.sx, p1.sx, p2.sx})));
    const std::uint32_t x1 = std::min(depth.xmax, ceil_u32(std::max({p0.sx, p1.sx, p2.sx})));
    if (y0 >= y1 || x0 >= x1) return;

    const float sign = signed_area < 0 ? -1.0f : 1.0f;
    const F4 area4 = splat(signed_area * sign);  // |A|; NaN stays NaN
    const F4 minus_limit = splat(-negative_quotient_limit(signed_area));
    const ProjectedVertex* v[3] = {&p0, &p1, &p2};
    float sy[3], dx[3];
    F4 sx4[3], sy4[3], dx4[3], dy4[3];
    for (int i = 0; i < 3; ++i) {
        const ProjectedVertex& from = *v[(i + 1) % 3];
        const ProjectedVertex& to = *v[(i + 2) % 3];
        sy[i] = from.sy;
        dx[i] = (to.sx - from.sx) * sign;
        sx4[i] = splat(from.sx);
        sy4[i] = splat(from.sy);
        dx4[i] = splat(dx[i]);
        dy4[i] = splat((to.sy - from.sy) * sign);
    }

    // The column terms (px - sx_i) * dy_i of four columns from x on, the
    // same for every row, and the lanes past the triangle's last column.
    struct Columns {
        F4 term[3];
        I4 past_end;
    };
    auto columns = [&](std::uint32_t x) {
        const F4 px = column_centres(x);
        return Columns{{(px - sx4[0]) * dy4[0], (px - sx4[1]) * dy4[1], (px - sx4[2]) * dy4[2]},
                       kLanes >= static_cast<std::int32_t>(x1 - x)};
    };

    // Finds the pixels inside all three edges among four of a row and adds
    // them to the batch at n. Inside a triangle they are one run of lanes,
    // added with two stores; any other pattern, lane by lane.
    auto gather = [&](std::size_t n, std::uint32_t y, const F4 (&row)[3], const Columns& c, std::uint32_t x) {
        const I4 out = c.past_end | (row[0] - c.term[0] < minus_limit) | (row[1] - c.term[1] < minus_limit) |
                       (row[2] - c.term[2] < minus_limit);
        const unsigned inside = lane_bits(~out);
        const unsigned run = kLaneRuns[inside];
        if (run < 0x80) {
            const I4 xs = kLanes + static_cast<std::int32_t>(x + (run >> 3)), ys = I4{} + static_cast<std::int32_t>(y);
            std::memcpy(&batch.x[n], &xs, sizeof xs);
            std::memcpy(&batch.y[n], &ys, sizeof ys);
            return n + (run & 7);
        }
        for (unsigned lane = 0; lane < 4; ++lane) {
            batch.x[n] = x + lane;
            batch.y[n] = y;
            n += (inside >> lane) & 1;
        }
        return n;
    };

    const F4 d[3] = {splat(p0.depth), splat(p1.depth), splat(p2.depth)};
    const F4 u[3] = {splat(p0.u), splat(p1.u), splat(p2.u)};
    const F4 tv[3] = {splat(p0.v), splat(p1.v), splat(p2.v)};
    F4 tw{}, tw1{}, th1{};
    const std::uint8_t* texels = nullptr;
    const std::uint32_t* palette = nullptr;
    bool draw_zero = true;
    if constexpr (kTextured) {
        const IndexedImage& texture = *material.texture;
        tw = splat(static_cast<float>(texture.width));
        tw1 = splat(static_cast<float>(texture.width - 1));
        th1 = splat(static_cast<float>(texture.height - 1));
        texels = texture.pixels.data();
        palette = texture.palette.data();
        draw_zero = !material.transparent_zero && texture.palette[0] != 0x0000FF;
    }
    const std::uint32_t colour = material.colour;
    std::uint32_t* const pixels = fb.pixels.data();
    float* const cells = depth.cells.data();
    const std::size_t fb_width = fb.width;

    // Shades the gathered pixels four at a time: their weights (the same
    // float operations as when they were found), inverse depth and its
    // test, and the texel or flat colour.
    const std::uint32_t xmin = depth.xmin, ymin = depth.ymin, cell_width = static_cast<std::uint32_t>(depth.width());
    auto shade = [&]() __attribute__((always_inline)) {
        const std::size_t count = batch.count;
        batch.count = 0;
        for (std::size_t k = 0; k < count; k += 4) {
            U4 xs, ys;
            std::memcpy(&xs, &batch.x[k], sizeof xs);
            std::memcpy(&ys, &batch.y[k], sizeof ys);
            const F4 px = __builtin_convertvector(xs, F4) + 0.5f, py = __builtin_convertvector(ys, F4) + 0.5f;
            const F4 w0 = ((py - sy4[0]) * dx4[0] - (px - sx4[0]) * dy4[0]) / area4;
            const F4 w1 = ((py - sy4[1]) * dx4[1] - (px - sx4[1]) * dy4[1]) / area4;
            const F4 w2 = ((py - sy4[2]) * dx4[2] - (px - sx4[2]) * dy4[2]) / area4;
            const F4 iz = (w0 / d[0] + w1 / d[1]) + w2 / d[2];
            // Lanes past the last pixel read cell 0 and are not drawn.
            const I4 used = kLanes < static_cast<std::int32_t>(count - k);
            const U4 cell = used ? (ys - ymin) * cell_width + (xs - xmin) : 0;
            const F4 old{cells[cell[0]], cells[cell[1]], cells[cell[2]], cells[cell[3]]};
            unsigned lanes = lane_bits(used & (iz > old));
            if constexpr (!kTextured) {
                for (; lanes; lanes &= lanes - 1) {
                    const int lane = std::countr_zero(lanes);
                    cells[cell[lane]] = iz[lane];
                    pixels[std::size_t{ys[lane]} * fb_width + xs[lane]] = colour;
                }
            } else {
                if (lanes == 0) continue;
                F4 tu = ((w0 * u[0] / d[0] + w1 * u[1] / d[1]) + w2 * u[2] / d[2]) / iz;
                F4 tt = ((w0 * tv[0] / d[0] + w1 * tv[1] / d[1]) + w2 * tv[2] / d[2]) / iz;
                // Clamp to [0, 1]; NaN stays NaN (and then reads texel 0).
                tu = tu < 0.0f ? 0.0f : (tu > 1.0f ? 1.0f : tu);
                tt = tt < 0.0f ? 0.0f : (tt > 1.0f ? 1.0f : tt);
                // Row times width plus column stays below 2^24: exact.
                const I4 texel_at = saturating_texels(round_texels(tt * th1) * tw + round_texels(tu * tw1));
                for (; lanes; lanes &= lanes - 1) {
                    const int lane = std::countr_zero(lanes);
                    const std::uint8_t texel = texels[texel_at[lane]];
                    if (texel == 0 && !draw_zero) continue;
                    cells[cell[lane]] = iz[lane];
                    pixels[std::size_t{ys[lane]} * fb_width + xs[lane]] = palette[texel];
                }
            }
        }
    };

    // Column by column (a band of columns at a time, their terms kept), row
    // by row.
    constexpr std::uint32_t kBand = 32;  // groups of four columns
    Columns band[kBand];
    for (std::uint32_t band_x = x0; band_x < x1; band_x += 4 * kBand) {
        const std::uint32_t groups = std::min<std::uint32_t>(kBand, (x1 - band_x + 3) / 4);
        for (std::uint32_t g = 0; g < groups; ++g) band[g] = columns(band_x + 4 * g);
        for (std::uint32_t y = y0; y < y1; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            const F4 row[3] = {splat((py - sy[0]) * dx[0]), splat((py - sy[1]) * dx[1]), splat((py - sy[2]) * dx[2])};
            std::size_t n = batch.count;
            for (std::uint32_t g = 0; g < groups; ++g) {
                n = gather(n, y, row, band[g], band_x + 4 * g);
                if (n >= PixelBatch::kCapacity) {
                    batch.count = n;
                    shade();
                    n = 0;
                }
            }
            batch.count = n;
        }
    }
    shade();
}

void check_texture(const IndexedImage& texture) {
    const std::size_t texels = std::size_t{texture.width} * texture.height;
    if (texels == 0 || texels > kMaxTexels || texture.pixels.size() < texels) {
        internal_error("texture of impossible dimensions");
    }
}

}  // namespace

ScreenVertex project_vertex(const ModelTriangle& triangle, const ModelVertex& vertex, std::uint32_t width,
                            float horizon, float focal, float view_yaw, float eye_height, float distance,
                            float rotor_phase) {
    ModelTriangle alone = triangle;
    alone.vertices[0] = vertex;
    const Projection p = project(alone, {std::sin(rotor_phase), std::cos(rotor_phase)},
                                 {std::sin(view_yaw), std::cos(view_yaw)}, static_cast<float>(width) * 0.5f, horizon,
                                 focal, eye_height, distance);
    return {p.sx[0], p.sy[0], p.depth[0]};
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
    Extent xs, ys;
    for (const ModelTriangle& t : model.triangles) {
        if (t.material >= model.materials.size()) internal_error("triangle refers to a missing material");
        const Projection v = project(t, rotor, yaw, half_width, horizon, focal, eye_height, distance);
        ProjectedTriangle& p = projected.emplace_back();
        p.material = t.material;
        for (int i = 0; i < 3; ++i) p.vertices[i] = {v.sx[i], v.sy[i], v.depth[i], t.vertices[i].u, t.vertices[i].v};
        xs.add(v.sx);
        ys.add(v.sy);
    }
    // The screen rectangle of every projected vertex, clipped to the picture.
    DepthArea area{std::min(w, xs.least_floor()), std::min(h, ys.least_floor()), std::min(w, xs.greatest_ceiling()),
                   std::min(h, ys.greatest_ceiling()), {}};
    if (area.xmin >= area.xmax || area.ymin >= area.ymax) return;
    const std::size_t cell_count = area.width() * (area.ymax - area.ymin);
    // Cells are numbered in 32 bits; more would be a 16 GiB depth buffer.
    if (cell_count > std::numeric_limits<std::uint32_t>::max()) internal_error("depth area too large");
    area.cells.assign(cell_count, 0.0f);

    for (const ModelMaterial& m : model.materials) {
        if (m.texture) check_texture(*m.texture);
    }
    PixelBatch batch;
    for (const ProjectedTriangle& t : projected) {
        const auto& [p0, p1, p2] = t.vertices;
        const float a = (p1.sx - p0.sx) * (p2.sy - p0.sy) - (p2.sx - p0.sx) * (p1.sy - p0.sy);
        if (std::fabs(a) < 0.01f) continue;  // edge-on (a NaN area is not skipped)
        const ModelMaterial& material = model.materials[t.material];
        if (material.texture) {
            draw_triangle<true>(t, material, a, framebuffer, area, batch);
        } else {
            draw_triangle<false>(t, material, a, framebuffer, area, batch);
        }
    }
}

}  // namespace vh
