#include "res/frame_picture.hpp"

#include <utility>

#include "app/prepare_flight.hpp"
#include "core/numeric.hpp"
#include "render/frame.hpp"

namespace vh::res {

TextResult<FlightContext> pose_frame(const std::string& archive_path, const FrameRequest& request) {
    LaunchOptions options;
    options.width = request.width;
    options.height = request.height;
    options.chase_view = !request.cockpit;
    options.training_path = request.route_path;
    FlightContext context = VH_TRY(prepare_flight(options, archive_path));

    FlightState& flight = context.flight;
    const float w = static_cast<float>(context.terrain.width());
    const float d = static_cast<float>(context.terrain.height());
    if (request.x) flight.x = wrap_float(*request.x, w);
    if (request.z) flight.z = wrap_float(*request.z, d);
    if (request.heading) flight.heading = wrap_angle(*request.heading);
    if (request.altitude) flight.altitude = *request.altitude;
    flight.y = context.terrain.sample(flight.x, flight.z).height + flight.altitude;

    // The window turns the orbit before its first chase frame, which brings
    // the start yaw into [0, 2*pi).
    CameraOrbit& orbit = context.orbit;
    orbit.yaw = wrap_angle(request.yaw.value_or(orbit.yaw));
    if (request.pitch) orbit.pitch = *request.pitch;
    return context;
}

TextResult<Framebuffer> render_frame(const std::string& archive_path, const FrameRequest& request) {
    FlightContext context = VH_TRY(pose_frame(archive_path, request));
    draw_flight_frame(context, request.rotor_phase);
    if (request.panel != FramePanel::None)
        draw_screen_panel(context.framebuffer, context.text_scale, context.training,
                          request.panel == FramePanel::Completion);
    return std::move(context.framebuffer);
}

}  // namespace vh::res
