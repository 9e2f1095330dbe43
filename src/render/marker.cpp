#include "render/marker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/numeric.hpp"
#include "render/view_constants.hpp"

namespace vh {

std::int64_t marker_size(std::uint32_t frame_height) {
    return std::clamp<std::int64_t>(frame_height / 2 / 47, kMarkerSmallest, kMarkerLargest);
}

void draw_marker(Framebuffer& framebuffer, const Terrain& terrain, const FlightState& flight, const Camera& camera) {
    if (flight.completed) return;
    const std::int64_t w = framebuffer.width;
    const std::int64_t h = framebuffer.height;

    const float mx = flight.target_x - camera.eye_x;
    const float mz = flight.target_z - camera.eye_z;
    const float depth = mx * camera.sin_direction + mz * camera.cos_direction;
    const float lateral = mx * camera.cos_direction - mz * camera.sin_direction;

    const std::int64_t size = marker_size(framebuffer.height);
    const std::int64_t margin = size + 4;
    const std::int64_t right = std::max(w - margin, margin);
    const std::int64_t bottom = std::max(h - margin, margin);

    float sx = static_cast<float>(w) / 2.0f + camera.focal * lateral / std::fmax(depth, 1.0f);
    float sy;
    if (depth >= 1.0f && static_cast<float>(margin) <= sx && sx <= static_cast<float>(right)) {
        const float ground = terrain.sample(flight.target_x, flight.target_z).height;
        sy = camera.horizon + camera.focal * (camera.eye_height - (ground + kMarkerLift)) / depth;
    } else {
        // Behind the eye or beside the view: on the edge of the side it lies on.
        sx = static_cast<float>(lateral < 0.0f ? margin : right);
        sy = camera.horizon;
    }
    // A row that is not a number passes the clamp and becomes row 0.
    sy = std::clamp(sy, static_cast<float>(margin), static_cast<float>(bottom));
    const std::int64_t cx = saturating_cast<std::int64_t>(sx);
    const std::int64_t cy = saturating_cast<std::int64_t>(sy);

    // The ring: offsets whose |i| + |j| lies within the band around `size`;
    // its outermost and innermost lines are dark.
    const std::int64_t reach = size + kMarkerBand;
    for (std::int64_t i = -reach; i <= reach; ++i) {
        const std::int64_t y = cy + i;
        if (y < 0 || y >= h) continue;
        std::uint32_t* row = framebuffer.pixels.data() + y * w;
        for (std::int64_t j = -reach; j <= reach; ++j) {
            const std::int64_t x = cx + j;
            const std::int64_t n = std::llabs(std::llabs(i) + std::llabs(j) - size);
            if (n > kMarkerBand || x < 0 || x >= w) continue;
            row[x] = n == kMarkerBand ? kMarkerEdgeColour : kMarkerFillColour;
        }
    }
}

}  // namespace vh
