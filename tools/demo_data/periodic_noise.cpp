/*
 * Makes repeatable noise that tiles, with no stored state: results depend only on the arguments.
 * Lattice coordinates are wrapped to the period before they reach hash32, so opposite edges of a
 * tile get the same gradients or feature points. The octave sums call the single-layer gradient
 * noise on ever finer lattices, with another seed for each octave, and divide by the sum of the
 * amplitudes. Cellular noise uses the same hash and wrapping to place its points.
 */
#include "demo_data/periodic_noise.hpp"

#include <cmath>

#include "core/numeric.hpp"

namespace vh::demo {
namespace {

// The remainder in C++ keeps the sign of i, so -1 with period 8 gives -1 and is moved up to 7. The
// period must be positive.
std::int32_t wrap(std::int32_t i, std::int32_t period) {
    const std::int32_t r = i % period;
    return r < 0 ? r + period : r;
}

// Quintic fade: continuous second derivative, so slopes computed from the
// heights show no lattice lines.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Rounds down rather than towards zero: -0.25 gives -1, which leaves a fraction of 0.75 and keeps
// cells the same size on both sides of zero.
std::int32_t floor_int(float v) { return saturating_cast<std::int32_t>(std::floor(v)); }

// One of sixteen unit gradients, picked by the hash.
constexpr float kGradients[16][2] = {
    {1.0f, 0.0f},          {0.9238795f, 0.3826834f},   {0.7071068f, 0.7071068f},   {0.3826834f, 0.9238795f},
    {0.0f, 1.0f},          {-0.3826834f, 0.9238795f},  {-0.7071068f, 0.7071068f},  {-0.9238795f, 0.3826834f},
    {-1.0f, 0.0f},         {-0.9238795f, -0.3826834f}, {-0.7071068f, -0.7071068f}, {-0.3826834f, -0.9238795f},
    {0.0f, -1.0f},         {0.3826834f, -0.9238795f},  {0.7071068f, -0.7071068f},  {0.9238795f, -0.3826834f},
};

// Dot product of the corner's gradient with the offset (fx, fy) from that corner to the point, so
// it is zero at the corner itself.
float corner(std::int32_t ix, std::int32_t iy, float fx, float fy, std::int32_t period, std::uint32_t seed) {
    const auto& g = kGradients[hash32(wrap(ix, period), wrap(iy, period), seed) & 15u];
    return g[0] * fx + g[1] * fy;
}

}  // namespace

// The arithmetic is unsigned, so overflow wraps in a defined way and negative coordinates hash
// alike on every platform. The closing shifts and multiplications carry high bits down into the
// low ones, from which the gradient is picked.
std::uint32_t hash32(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float gradient_noise(float x, float y, std::int32_t period, std::uint32_t seed) {
    const std::int32_t ix = floor_int(x);
    const std::int32_t iy = floor_int(y);
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    const float a = corner(ix, iy, fx, fy, period, seed);
    const float b = corner(ix + 1, iy, fx - 1.0f, fy, period, seed);
    const float c = corner(ix, iy + 1, fx, fy - 1.0f, period, seed);
    const float d = corner(ix + 1, iy + 1, fx - 1.0f, fy - 1.0f, period, seed);
    const float sx = fade(fx);
    const float sy = fade(fy);
    const float top = a + (b - a) * sx;
    const float bottom = c + (d - c) * sx;
    // At a cell's centre each offset is 0.7071 long, so four unit gradients aligned with their
    // offsets blend to 0.7071; the factor, the square root of 2, scales that to 1.
    return 1.4142135f * (top + (bottom - top) * sy);
}

// Picks the same gradients as gradient_noise for equal arguments, but multiplies the blend out so
// that it can be differentiated term by term.
NoiseSample gradient_noise_d(float x, float y, std::int32_t period, std::uint32_t seed) {
    const std::int32_t ix = floor_int(x);
    const std::int32_t iy = floor_int(y);
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    const auto grad = [&](std::int32_t cx, std::int32_t cy) {
        return kGradients[hash32(wrap(cx, period), wrap(cy, period), seed) & 15u];
    };
    const auto& ga = grad(ix, iy);
    const auto& gb = grad(ix + 1, iy);
    const auto& gc = grad(ix, iy + 1);
    const auto& gd = grad(ix + 1, iy + 1);
    const float a = ga[0] * fx + ga[1] * fy;
    const float b = gb[0] * (fx - 1.0f) + gb[1] * fy;
    const float c = gc[0] * fx + gc[1] * (fy - 1.0f);
    const float d = gd[0] * (fx - 1.0f) + gd[1] * (fy - 1.0f);
    const float sx = fade(fx), sy = fade(fy);
    // Derivative of fade. It is zero at both 0 and 1, so the slopes join without a jump from cell
    // to cell.
    const float dsx = 30.0f * fx * fx * (fx - 1.0f) * (fx - 1.0f);
    const float dsy = 30.0f * fy * fy * (fy - 1.0f) * (fy - 1.0f);
    const float k = a - b - c + d;
    const float value = a + (b - a) * sx + (c - a) * sy + k * sx * sy;
    // Product rule: the first terms blend the corner gradients, the last one accounts for the
    // blend weights changing with x.
    const float dx = ga[0] + (gb[0] - ga[0]) * sx + (gc[0] - ga[0]) * sy + (ga[0] - gb[0] - gc[0] + gd[0]) * sx * sy +
                     ((b - a) + k * sy) * dsx;
    const float dy = ga[1] + (gb[1] - ga[1]) * sx + (gc[1] - ga[1]) * sy + (ga[1] - gb[1] - gc[1] + gd[1]) * sx * sy +
                     ((c - a) + k * sx) * dsy;
    return {1.4142135f * value, 1.4142135f * dx, 1.4142135f * dy};
}

float eroded_noise(float u, float v, const Octaves& o, float damping) {
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    float slope_x = 0.0f, slope_y = 0.0f;
    std::int32_t period = o.period;
    for (int i = 0; i < o.count; ++i) {
        const float p = static_cast<float>(period);
        const NoiseSample n = gradient_noise_d(u * p, v * p, period, o.seed + 151u * static_cast<std::uint32_t>(i));
        // Slopes add up per lattice cell, not scaled by amplitude or period, and include this
        // octave's own slope before it is damped.
        slope_x += n.dx;
        slope_y += n.dy;
        // With damping 1, a summed slope of (1, 0) halves the octave. The total below leaves the
        // damping out, so steep places are pulled towards 0.
        sum += amplitude * n.value / (1.0f + damping * (slope_x * slope_x + slope_y * slope_y));
        total += amplitude;
        amplitude *= o.gain;
        period *= 2;
    }
    return sum / total;
}

// With period 4, count 3 and gain 0.5 the lattices have 4, 8 and 16 cells and the sum is divided
// by 1.75. The count must be at least 1, or the total would be zero.
float fractal_noise(float u, float v, const Octaves& o) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    std::int32_t period = o.period;
    for (int i = 0; i < o.count; ++i) {
        const float p = static_cast<float>(period);
        // A separate seed for each octave keeps the finer lattice from repeating the gradients of
        // the coarser one at equal cell numbers.
        sum += amplitude * gradient_noise(u * p, v * p, period, o.seed + 101u * static_cast<std::uint32_t>(i));
        total += amplitude;
        amplitude *= o.gain;
        period *= 2;
    }
    return sum / total;
}

float ridged_noise(float u, float v, const Octaves& o) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    float weight = 1.0f;
    std::int32_t period = o.period;
    for (int i = 0; i < o.count; ++i) {
        const float p = static_cast<float>(period);
        const float n = gradient_noise(u * p, v * p, period, o.seed + 131u * static_cast<std::uint32_t>(i));
        float crest = 1.0f - std::fabs(n);
        crest *= crest;
        sum += amplitude * crest * weight;
        total += amplitude;
        // Noise of 0.5 gives a crest of 0.25 and a weight of 0.4 for the next octave; from a crest
        // of 0.625 upwards the weight stays 1.
        weight = std::fmin(1.0f, crest * 1.6f);
        amplitude *= o.gain;
        period *= 2;
    }
    return sum / total;
}

CellSample cellular_noise(float u, float v, std::int32_t cells, std::uint32_t seed) {
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    const std::int32_t ix = floor_int(x);
    const std::int32_t iy = floor_int(y);
    CellSample best{1e9f, 1e9f, 0};
    for (std::int32_t dy = -1; dy <= 1; ++dy) {
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            // Only the hash input is wrapped. The point's position below keeps the unwrapped cell,
            // so distances stay right across the tile's edge.
            const std::int32_t cx = wrap(ix + dx, cells);
            const std::int32_t cy = wrap(iy + dy, cells);
            const std::uint32_t h = hash32(cx, cy, seed);
            // The low 16 bits of the hash place the point along x and the high 16 along y, each
            // between 0.1 and 0.9 of the cell.
            const float px = static_cast<float>(ix + dx) + 0.1f + 0.8f * static_cast<float>(h & 0xFFFFu) / 65535.0f;
            const float py = static_cast<float>(iy + dy) + 0.1f + 0.8f * static_cast<float>(h >> 16) / 65535.0f;
            const float d = (px - x) * (px - x) + (py - y) * (py - y);  // squared until the end
            if (d < best.distance) {
                // The old nearest must move to second place before it is overwritten.
                best.second = best.distance;
                best.distance = d;
                // Hashed again with a changed seed, so the id doesn't simply repeat the bits that
                // placed the point.
                best.id = hash32(cx, cy, seed ^ 0x5bd1e995u);
            } else if (d < best.second) {
                best.second = d;
            }
        }
    }
    // Squared distances sort in the same order, so two roots at the end replace one for each of
    // the nine cells.
    best.distance = std::sqrt(best.distance);
    best.second = std::sqrt(best.second);
    return best;
}

}  // namespace vh::demo
