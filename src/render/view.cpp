/*
 * Draws one frame in layers, all from a single camera: sky and terrain first, then the helicopter
 * when a chase request is present, then the objective marker. Later layers go over earlier ones,
 * so the order of the calls matters.
 */
#include "render/view.hpp"

#include <algorithm>

#include "core/verify.hpp"
#include "render/camera.hpp"
#include "render/marker.hpp"
#include "render/rasterizer.hpp"
#include "render/terrain_pass.hpp"
#include "render/view_constants.hpp"

namespace vh {

void render_view(Framebuffer& framebuffer, const Terrain& terrain, const FlightState& flight,
                 const std::optional<ChaseRequest>& chase, ObjectiveMarker marker, const PixelRect& covered) {
    // Every write below relies on this.
    VH_VERIFY(framebuffer.pixels.size() == std::size_t{framebuffer.width} * framebuffer.height);

    // One short side is enough: a 640 by 31 frame gets the flat fill too, and no camera is built
    // for it.
    if (framebuffer.width < kSmallestFrame || framebuffer.height < kSmallestFrame) {
        std::fill(framebuffer.pixels.begin(), framebuffer.pixels.end(), kSkyTopColour);
        return;
    }
    // The presence of a chase request picks the camera here and decides below whether the
    // helicopter is drawn.
    const Camera camera = chase ? Camera::chase(framebuffer.height, terrain, flight, chase->orbit)
                                : Camera::cockpit(framebuffer.height, flight);
    draw_sky_and_terrain(framebuffer, terrain, camera, covered);
    if (chase) {
        // The rasterizer gets the yaw relative to the heading and the eye's
        // height relative to the helicopter.
        draw_aircraft(chase->model, framebuffer, camera.horizon, camera.focal, chase->orbit.yaw,
                      camera.eye_height - flight.y, kChaseDistance, chase->rotor_phase, covered);
    }
    if (marker == ObjectiveMarker::Shown) draw_marker(framebuffer, terrain, flight, camera);
}

}  // namespace vh
