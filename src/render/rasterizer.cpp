#include "render/rasterizer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/cpu_features.hpp"
#include "core/numeric.hpp"
#include "core/verify.hpp"

#if defined(__SSE__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vh {
namespace {

// Four vertices, pixels or columns are worked on side by side. Every lane
// does exactly the float operations a single one would, in the same order,
// so the picture is the same as drawing pixel by pixel.
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

// Bit i set when lane i of `mask` is set.
unsigned lane_bits(I4 mask) {
#if defined(__SSE__)
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#elif defined(__wasm_simd128__)
    return wasm_i32x4_bitmask(reinterpret_cast<v128_t>(mask));
#else
    const auto bit = [&](int i) { return (static_cast<unsigned>(mask[i]) & 1u) << i; };
    return bit(0) | bit(1) | bit(2) | bit(3);
#endif
}

F4 splat(float v) { return F4{v, v, v, v}; }

// Textures hold at most this many texels (more than any reader makes), so
// that texel coordinates and indices are exact in floats.
constexpr std::size_t kMaxTexels = std::size_t{1} << 24;

struct Trig {
    float sin, cos;
};

// The three vertices of a triangle projected side by side (lane 3 repeats
// vertex 0): turned with a rotor, attached, and seen by the camera.
struct Projection {
    F4 sx, sy, depth;
};

[[gnu::always_inline]] inline Projection project(const ModelTriangle& triangle, Trig rotor, Trig yaw,
                                                 float half_width, float horizon, float focal, float eye_height,
                                                 float distance) {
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
// inverse depths (larger is nearer), one cell per pixel of the rectangle,
// row by row; and the part of the frame that is painted over afterwards.
// A triangle wholly inside that part is left out: its pixels would not be
// seen, and the depths it would leave are those of its own pixels only.
struct DepthArea {
    std::uint32_t xmin, ymin, xmax, ymax;
    float* cells;
    PixelRect covered;
    std::size_t width() const { return xmax - xmin; }
};

// The triangle loop at SSE width (SIMD128 in the browser) and, where the
// processor has them, at AVX2 and AVX-512 width: the same code, compiled
// three times.
namespace lanes4 {
#define VH_RASTER_LANES 4
#include "render/rasterizer_lanes.inc"
#undef VH_RASTER_LANES
}  // namespace lanes4

#if defined(VH_AVX2_CODE)
VH_BEGIN_AVX2_CODE
namespace lanes8 {
#define VH_RASTER_LANES 8
#include "render/rasterizer_lanes.inc"
#undef VH_RASTER_LANES
}  // namespace lanes8
VH_END_AVX2_CODE
#endif

#if defined(VH_AVX512_CODE)
VH_BEGIN_AVX512_CODE
namespace lanes16 {
#define VH_RASTER_LANES 16
#include "render/rasterizer_lanes.inc"
#undef VH_RASTER_LANES
}  // namespace lanes16
VH_END_AVX512_CODE
#endif

void check_texture(const IndexedImage& texture) {
    const std::size_t texels = std::size_t{texture.width} * texture.height;
    VH_VERIFY(texels != 0 && texels <= kMaxTexels && texture.pixels.size() >= texels);
}

// Draws the triangles over the depth area of their screen rectangle, whose
// columns and rows are the extents given.
void draw_in_rectangle(std::span<const FrameTriangle> triangles, std::span<const ModelMaterial> materials,
                       Framebuffer& framebuffer, const Extent& xs, const Extent& ys, const PixelRect& covered,
                       Shading shading) {
    const std::uint32_t w = framebuffer.width;
    const std::uint32_t h = framebuffer.height;
    VH_VERIFY(framebuffer.pixels.size() >= std::size_t{w} * h);
    // The screen rectangle of every vertex, clipped to the picture.
    DepthArea area{std::min(w, xs.least_floor()), std::min(h, ys.least_floor()), std::min(w, xs.greatest_ceiling()),
                   std::min(h, ys.greatest_ceiling()), nullptr, covered};
    if (area.xmin >= area.xmax || area.ymin >= area.ymax) return;
    if (covered.holds(area.xmin, area.ymin, area.xmax, area.ymax)) return;
    const std::size_t cell_count = area.width() * (area.ymax - area.ymin);
    // Cells are numbered in 32 bits; more would be a 16 GiB depth buffer.
    VH_VERIFY(cell_count <= std::numeric_limits<std::uint32_t>::max());
    // The depth buffer is kept with the framebuffer and only grows, so a
    // frame neither allocates it nor first-touches its pages; the cells of
    // this rectangle start cleared whatever an earlier call left in them.
    std::vector<float>& depth = framebuffer.depth;
    if (depth.size() < cell_count) depth.resize(cell_count);
    std::fill_n(depth.begin(), cell_count, 0.0f);
    area.cells = depth.data();

    for (const ModelMaterial& m : materials) {
        if (m.texture) check_texture(*m.texture);
    }
    const auto draw = [&]<Shading kShading>() {
#if defined(VH_AVX512_CODE)
        if (simd_level() >= SimdLevel::Avx512)
            return lanes16::draw_triangles<kShading>(triangles, materials, framebuffer, area);
#endif
#if defined(VH_AVX2_CODE)
        if (simd_level() >= SimdLevel::Avx2)
            return lanes8::draw_triangles<kShading>(triangles, materials, framebuffer, area);
#endif
        lanes4::draw_triangles<kShading>(triangles, materials, framebuffer, area);
    };
    if (shading == Shading::Exact) {
        draw.template operator()<Shading::Exact>();
    } else {
        draw.template operator()<Shading::Quick>();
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

void draw_frame_triangles(std::span<const FrameTriangle> triangles, std::span<const ModelMaterial> materials,
                          Framebuffer& framebuffer, const PixelRect& covered, Shading shading) {
    Extent xs, ys;
    for (const FrameTriangle& t : triangles) {
        VH_VERIFY(t.material < materials.size());
        const auto& [a, b, c] = t.vertices;
        xs.add(F4{a.sx, b.sx, c.sx, a.sx});
        ys.add(F4{a.sy, b.sy, c.sy, a.sy});
    }
    draw_in_rectangle(triangles, materials, framebuffer, xs, ys, covered, shading);
}

void draw_aircraft(const AircraftModel& model, Framebuffer& framebuffer, float horizon, float focal, float view_yaw,
                   float eye_height, float distance, float rotor_phase, const PixelRect& covered, Shading shading) {
    const Trig rotor{std::sin(rotor_phase), std::cos(rotor_phase)};
    const Trig yaw{std::sin(view_yaw), std::cos(view_yaw)};
    const float half_width = static_cast<float>(framebuffer.width) * 0.5f;

    std::vector<FrameTriangle> projected;
    projected.reserve(model.triangles.size());
    Extent xs, ys;
    for (const ModelTriangle& t : model.triangles) {
        VH_VERIFY(t.material < model.materials.size());
        const Projection v = project(t, rotor, yaw, half_width, horizon, focal, eye_height, distance);
        FrameTriangle& p = projected.emplace_back();
        p.material = t.material;
        for (std::size_t i = 0; i < 3; ++i) p.vertices[i] = {v.sx[i], v.sy[i], v.depth[i], t.vertices[i].u, t.vertices[i].v};
        xs.add(v.sx);
        ys.add(v.sy);
    }
    draw_in_rectangle(projected, model.materials, framebuffer, xs, ys, covered, shading);
}

}  // namespace vh
