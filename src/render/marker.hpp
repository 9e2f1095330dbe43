#pragma once

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/camera.hpp"
#include "world/terrain.hpp"

namespace vh {

// The diamond ring on the current objective, 6 units above the terrain
// there, or pinned to the left or right edge at the horizon when the
// objective is behind the eye or beside the view. Nothing once the
// training is completed. The framebuffer is at least 32 x 32.
void draw_marker(Framebuffer& framebuffer, const Terrain& terrain, const FlightState& flight, const Camera& camera);

// Half-diagonal of the marker in pixels for a frame of this height.
std::int64_t marker_size(std::uint32_t frame_height);

}  // namespace vh
