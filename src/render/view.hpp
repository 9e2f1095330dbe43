#pragma once

#include <optional>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "formats/aircraft_model.hpp"
#include "render/pixel_rect.hpp"
#include "world/terrain.hpp"

namespace vh {

// What the chase view adds to a frame; the cockpit view passes none.
struct ChaseRequest {
    const AircraftModel& model;
    CameraOrbit orbit;
    float rotor_phase = 0;
};

// Whether the view shows the objective marker: a flight always has one; a
// picture of a terrain that its route does not fit has none.
enum class ObjectiveMarker { Shown, Hidden };

// Draws the 3D view: sky, fogged terrain, the helicopter in the chase view,
// and the objective marker. Overwrites every pixel, except perhaps those in
// `covered`, which the caller paints over afterwards (see PixelRect).
void render_view(Framebuffer& framebuffer, const Terrain& terrain, const FlightState& flight,
                 const std::optional<ChaseRequest>& chase, ObjectiveMarker marker = ObjectiveMarker::Shown,
                 const PixelRect& covered = {});

}  // namespace vh
