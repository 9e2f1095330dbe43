#include "res/frame_picture.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/file_read.hpp"
#include "core/numeric.hpp"
#include "render/frame.hpp"
#include "training/builtin_route.hpp"
#include "world/helicopter.hpp"

namespace vh::res {

TextResult<PosedFrame> pose_frame(const std::string& archive_path, const FrameRequest& request) {
    // The order and the messages of the program's start-up.
    Terrain terrain = VH_TRY(Terrain::load(archive_path));

    std::string label = kBuiltInRouteLabel;
    const auto with_label = [&label](const std::string& e) { return label + ": " + e; };
    std::vector<std::uint8_t> route_bytes(kBuiltInRoute.begin(), kBuiltInRoute.end());
    if (request.route_path) {
        label = *request.route_path;
        route_bytes = VH_TRY_WITH(read_whole_file(label), with_label);
    }
    TrainingRoute parsed = VH_TRY_WITH(parse_training_route(route_bytes), with_label);
    auto route = std::make_unique<const TrainingRoute>(std::move(parsed));

    AircraftModel aircraft = VH_TRY(load_aircraft(archive_path));

    FlightState flight = place_at_start(terrain);
    if (auto n = first_point_off_terrain(*route, flight.x, flight.z, terrain))
        return std::unexpected("Ponto " + std::to_string(*n) + " fora dos limites do terreno");
    TrainingState training(*route, flight);

    const float w = static_cast<float>(terrain.width());
    const float d = static_cast<float>(terrain.height());
    if (request.x) flight.x = wrap_float(*request.x, w);
    if (request.z) flight.z = wrap_float(*request.z, d);
    if (request.heading) flight.heading = wrap_angle(*request.heading);
    if (request.altitude) flight.altitude = *request.altitude;
    flight.y = terrain.sample(flight.x, flight.z).height + flight.altitude;

    // The window turns the orbit before its first chase frame, which brings
    // the start yaw into [0, 2*pi).
    CameraOrbit orbit;
    orbit.yaw = wrap_angle(request.yaw.value_or(orbit.yaw));
    if (request.pitch) orbit.pitch = *request.pitch;

    return PosedFrame{
        .terrain = std::move(terrain),
        .route = std::move(route),
        .aircraft = std::move(aircraft),
        .flight = flight,
        .training = std::move(training),
        .orbit = orbit,
    };
}

TextResult<Framebuffer> render_frame(const std::string& archive_path, const FrameRequest& request) {
    const PosedFrame posed = VH_TRY(pose_frame(archive_path, request));
    Framebuffer framebuffer(request.width, request.height);
    const std::uint32_t text_scale = std::max<std::uint32_t>(1, request.width / 640);
    std::optional<ChaseRequest> chase;
    if (!request.cockpit) chase.emplace(ChaseRequest{posed.aircraft, posed.orbit, request.rotor_phase});
    draw_frame(framebuffer, text_scale, posed.terrain, posed.flight, posed.training, chase);
    if (request.panel != FramePanel::None)
        draw_screen_panel(framebuffer, text_scale, posed.training, request.panel == FramePanel::Completion);
    return framebuffer;
}

}  // namespace vh::res
