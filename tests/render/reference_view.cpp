/*
 * Paints a frame back to front with per-pixel formulas: sky, terrain, the helicopter in a chase
 * view, then the target marker while the flight is not completed. All of these share one camera,
 * made of a heading, an eye position, a focal length in pixels and a horizon row. Since the sky
 * pass writes the whole frame, nothing of the earlier contents survives. The order of float
 * operations matters, as the result is compared for exact equality.
 */
#include "reference_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/numeric.hpp"
#include "render/rasterizer.hpp"

namespace vh::test {
namespace {

// Weighs k by t/256 per channel, rounding down; t must stay within 0 to 256. Channels 43 and 184
// at t = 128 give 113, and t = 256 gives k exactly.
std::uint32_t mix(std::uint32_t c, std::uint32_t k, std::uint32_t t) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const std::uint32_t a = (c >> shift) & 0xFF;
        const std::uint32_t b = (k >> shift) & 0xFF;
        out |= ((a * (256 - t) + b * t) / 256) << shift;
    }
    return out;
}

}  // namespace

void reference_render_view(Framebuffer& fb, const Terrain& terrain, const FlightState& flight,
                           const std::optional<ChaseRequest>& chase) {
    const std::uint32_t W = fb.width;
    const std::uint32_t H = fb.height;

    // 1. Small framebuffer.
    if (W < 32 || H < 32) {
        for (auto& p : fb.pixels) p = 0x2B5278;
        return;
    }

    // 2. Camera.
    const float Hf = static_cast<float>(H);
    const float f = 0.93f * Hf;
    float phi, eye_x, eye_z, e, h;
    if (chase) {
        phi = flight.heading + chase->orbit.yaw;
        eye_x = flight.x - 24.0f * std::sin(phi);
        eye_z = flight.z - 24.0f * std::cos(phi);
        const float first = flight.y + 1.25f + 24.0f * std::tan(chase->orbit.pitch);
        const float second = terrain.sample(eye_x, eye_z).height + 2.5f;
        // Spelled out because a comparison with NaN is false: the plain maximum would pick a NaN
        // ground height over a usable orbit height.
        if (std::isnan(second)) {
            e = first;
        } else if (std::isnan(first)) {
            e = second;
        } else {
            e = first > second ? first : second;
        }
        // Puts the point 1.25 above the aircraft's position, seen from 24 away, at 52% of the
        // frame height, whatever the pitch.
        h = 0.52f * Hf - (e - flight.y - 1.25f) * 0.93f * Hf / 24.0f;
    } else {
        phi = flight.heading;
        eye_x = flight.x;
        eye_z = flight.z;
        e = flight.y;
        h = 0.43f * Hf;
    }
    const float sin_phi = std::sin(phi);
    const float cos_phi = std::cos(phi);

    // 3. Sky.
    const float divisor = std::isnan(h) || h < 1.0f ? 1.0f : h;
    for (std::uint32_t r = 0; r < H; ++r) {
        float share = static_cast<float>(r) / divisor;
        if (share > 1.0f) share = 1.0f;
        const float scaled = 256.0f * share;
        const std::uint32_t t = scaled > 0.0f ? static_cast<std::uint32_t>(scaled) : 0;
        const std::uint32_t colour = mix(0x2B5278, 0xB8B5AA, t);
        for (std::uint32_t c = 0; c < W; ++c) fb.at(c, r) = colour;
    }

    // 4. Terrain, column by column.
    const std::uint64_t tw = terrain.width();
    const std::uint64_t th = terrain.height();
    for (std::uint32_t c = 0; c < W; ++c) {
        const float s = (static_cast<float>(c) + 0.5f - static_cast<float>(W) / 2.0f) / f;
        // The ray is not normalised: its component along the view direction is 1, so d is depth
        // and flat ground projects without bending.
        const float dx = sin_phi + s * cos_phi;
        const float dz = cos_phi - s * sin_phi;
        // Rows from L down are already filled. Marching near to far, a sample paints only what
        // rises above L, so nearer ground hides farther ground.
        std::uint32_t L = H;
        float d = 1.0f;
        do {
            // Floor comes before the cast, which alone would turn -0.5 into cell 0 instead of -1.
            const std::int64_t xi = saturating_cast<std::int64_t>(std::floor(eye_x + dx * d));
            const std::int64_t zi = saturating_cast<std::int64_t>(std::floor(eye_z + dz * d));
            const std::uint64_t index = wrap_index(xi, tw) + wrap_index(zi, th) * tw;
            const std::uint8_t b = terrain.heights()[index];
            const std::uint8_t k = terrain.colours()[index];
            const float row = (e - static_cast<float>(b) * kHeightScale) * f / d + h;
            std::uint32_t p = 0;
            // A NaN or negative row becomes 0 and fills the column to the top; the upper bound
            // avoids an undefined float-to-integer cast.
            if (!std::isnan(row) && row > 0.0f) p = row >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(row);
            if (p < L) {
                // Haze starts at depth 80 and grows with the square: at 400, q is 0.5 and t is 64,
                // a quarter haze.
                const float q = std::clamp((d - 80.0f) / 640.0f, 0.0f, 1.0f);
                const std::uint32_t t = static_cast<std::uint32_t>(256.0f * q * q);
                const std::uint32_t colour = mix(terrain.palette()[k], 0xB8B5AA, t);
                for (std::uint32_t r = p; r < L; ++r) fb.at(c, r) = colour;
                L = p;
            }
            d = d + (0.024f * d + 0.8f);
        } while (d < 720.0f && L > 0);
    }

    // 5. Helicopter.
    if (chase) {
        draw_aircraft(chase->model, fb, h, f, chase->orbit.yaw, e - flight.y, 24.0f, chase->rotor_phase);
    }

    // 6. Marker.
    if (flight.completed) return;
    const float mx = flight.target_x - eye_x;
    const float mz = flight.target_z - eye_z;
    // Depth ahead of the eye (a) and offset to the right (l); a target behind has a negative a.
    const float a = mx * sin_phi + mz * cos_phi;
    const float l = mx * cos_phi - mz * sin_phi;
    std::int64_t Hs = (H / 2) / 47;
    if (Hs < 5) Hs = 5;
    if (Hs > 22) Hs = 22;
    const std::int64_t J = Hs + 4;
    const std::int64_t Rx = std::max<std::int64_t>(std::int64_t{W} - J, J);
    const std::int64_t By = std::max<std::int64_t>(std::int64_t{H} - J, J);
    float sx = static_cast<float>(W) / 2.0f + f * l / (a > 1.0f ? a : 1.0f);
    float sy;
    // A target too near, behind or beyond the side margins is pinned to an edge at the horizon row
    // instead.
    if (a >= 1.0f && static_cast<float>(J) <= sx && sx <= static_cast<float>(Rx)) {
        const float g = terrain.sample(flight.target_x, flight.target_z).height;
        sy = h + f * (e - (g + 6.0f)) / a;
    } else {
        sx = l < 0.0f ? static_cast<float>(J) : static_cast<float>(Rx);
        sy = h;
    }
    if (sy < static_cast<float>(J)) sy = static_cast<float>(J);
    if (sy > static_cast<float>(By)) sy = static_cast<float>(By);
    const std::int64_t cx = saturating_cast<std::int64_t>(sx);
    const std::int64_t cy = saturating_cast<std::int64_t>(sy);
    for (std::int64_t i = -Hs - 2; i <= Hs + 2; ++i) {
        for (std::int64_t j = -Hs - 2; j <= Hs + 2; ++j) {
            // Distance from the diamond |i| + |j| = Hs: 0 and 1 are bright, 2 is the dark border.
            const std::int64_t n = std::llabs(std::llabs(i) + std::llabs(j) - Hs);
            const std::int64_t x = cx + j;
            const std::int64_t y = cy + i;
            // Clipping is needed even after clamping: at W = 32 and Hs = 22 the centre can be
            // column 26, reaching column 50.
            if (n <= 2 && x >= 0 && x < W && y >= 0 && y < H) {
                fb.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) = n == 2 ? 0x142129 : 0xC6FF84;
            }
        }
    }
}

}  // namespace vh::test
