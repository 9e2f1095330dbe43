#include "res/frame_picture.hpp"

#include <cmath>

#include "main/prepare_flight.hpp"
#include "render/hud.hpp"
#include "terrain/numeric.hpp"

namespace vh::res {
namespace {

// Floating remainder into [0, extent), as the flight wraps the world.
float wrap_position(float v, float extent) {
    float r = std::fmod(v, extent);
    if (r < 0.0f) r += extent;
    return r < extent ? r : 0.0f;  // -tiny + extent may round up to extent
}

}  // namespace

TextResult<FlightContext> pose_flight(const std::string& archive_path, const FrameRequest& request) {
    LaunchOptions options;
    options.width = request.width;
    options.height = request.height;
    options.chase_view = !request.cockpit;
    options.training_path = request.route_path;
    auto context = prepare_flight(options, archive_path);
    if (!context) return context;

    FlightState& flight = context->flight;
    const Terrain& terrain = context->terrain;
    if (request.x) flight.x = wrap_position(*request.x, static_cast<float>(terrain.width()));
    if (request.z) flight.z = wrap_position(*request.z, static_cast<float>(terrain.height()));
    if (request.heading) flight.heading = wrap_angle(*request.heading);
    if (request.altitude) flight.altitude = *request.altitude;
    flight.y = terrain.sample(flight.x, flight.z).height + flight.altitude;

    // The window turns the orbit before its first chase frame, which brings
    // the start yaw into [0, 2*pi).
    context->orbit.yaw = wrap_angle(request.yaw.value_or(context->orbit.yaw));
    if (request.pitch) context->orbit.pitch = *request.pitch;
    return context;
}

TextResult<Framebuffer> render_frame(const std::string& archive_path, const FrameRequest& request) {
    auto context = pose_flight(archive_path, request);
    if (!context) return std::unexpected(context.error());
    std::optional<ChaseRequest> chase;
    if (context->chase_view) chase.emplace(ChaseRequest{context->aircraft, context->orbit, request.rotor_phase});
    draw_frame(context->framebuffer, context->text_scale, context->terrain, context->flight, context->training,
               chase);
    if (request.panel != FramePanel::None) {
        draw_screen_panel(context->framebuffer, context->text_scale, context->training,
                          request.panel == FramePanel::Completion);
    }
    return std::move(context->framebuffer);
}

}  // namespace vh::res
