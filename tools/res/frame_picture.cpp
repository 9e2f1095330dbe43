#include "res/frame_picture.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/numeric.hpp"
#include "render/frame.hpp"

namespace vh::res {

TextResult<PosedFrame> pose_frame(const std::string& archive_path, const FrameRequest& request) {
    // A route file the user chose must fit; the built-in one is only a default.
    const UnfittingRoute unfitting = request.route_path ? UnfittingRoute::Refused : UnfittingRoute::Allowed;
    TrainingFlight scene = VH_TRY(load_training_flight(archive_path, request.route_path, unfitting));

    FlightState& flight = scene.flight;
    const float w = static_cast<float>(scene.terrain.width());
    const float d = static_cast<float>(scene.terrain.height());
    if (request.x) flight.x = wrap_float(*request.x, w);
    if (request.z) flight.z = wrap_float(*request.z, d);
    if (request.heading) flight.heading = wrap_angle(*request.heading);
    if (request.altitude) flight.altitude = *request.altitude;
    flight.y = scene.terrain.sample(flight.x, flight.z).height + flight.altitude;

    // The window turns the orbit before its first chase frame, which brings
    // the start yaw into [0, 2*pi).
    CameraOrbit orbit;
    orbit.yaw = wrap_angle(request.yaw.value_or(orbit.yaw));
    if (request.pitch) orbit.pitch = *request.pitch;
    return PosedFrame{.scene = std::move(scene), .orbit = orbit};
}

TextResult<RenderedFrame> render_frame(const std::string& archive_path, const FrameRequest& request) {
    const PosedFrame posed = VH_TRY(pose_frame(archive_path, request));
    const TrainingFlight& scene = posed.scene;
    RenderedFrame result{.picture = Framebuffer(request.width, request.height), .note = std::nullopt};
    Framebuffer& framebuffer = result.picture;
    const std::uint32_t text_scale = std::max<std::uint32_t>(1, request.width / 640);
    std::optional<ChaseRequest> chase;
    if (!request.cockpit) chase.emplace(ChaseRequest{scene.aircraft, posed.orbit, request.rotor_phase});
    if (scene.point_off_terrain) {
        draw_frame_without_objective(framebuffer, text_scale, scene.terrain, scene.flight, scene.training, chase,
                                     request.panel);
        result.note = "note: point " + std::to_string(*scene.point_off_terrain) +
                      " of the built-in route lies off this terrain; the frame shows no objective";
    } else {
        draw_frame(framebuffer, text_scale, scene.terrain, scene.flight, scene.training, chase, request.panel);
    }
    return result;
}

}  // namespace vh::res
