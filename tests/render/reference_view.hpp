#pragma once

#include <optional>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/view.hpp"
#include "world/terrain.hpp"

namespace vh::test {

// The 3D view drawn the plain way, one step after another and one pixel at
// a time, with no precomputed tables and no blocking: what the renderer
// must reproduce bit for bit.
void reference_render_view(Framebuffer& framebuffer, const Terrain& terrain, const FlightState& flight,
                           const std::optional<ChaseRequest>& chase);

}  // namespace vh::test
