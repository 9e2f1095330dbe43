/*
 * Turns a loaded training flight into the context that a session flies, and draws that context's
 * current view with its panel and hints.
 */
#include "app/flight_context.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "render/frame.hpp"

namespace vh {

FlightContext make_flight_context(TrainingFlight loaded, std::uint32_t width, std::uint32_t height, bool chase_view,
                                  bool demo) {
    // Moving the route's pointer leaves the route itself at the same address, so the rules the
    // training refers to stay valid. Integer division sets the text scale: 1919 / 640 gives 2, and
    // 320 / 640 gives 0, raised to 1.
    return FlightContext{
        .terrain = std::move(loaded.terrain),
        .route = std::move(loaded.route),
        .aircraft = std::move(loaded.aircraft),
        .flight = loaded.flight,
        .training = std::move(loaded.training),
        .framebuffer = Framebuffer(width, height),
        .text_scale = std::max<std::uint32_t>(1, width / 640),
        .orbit = CameraOrbit{},
        .chase_view = chase_view,
        .demo = demo,
        .recorder = nullptr,
        .route_digest = loaded.route_digest,
    };
}

void draw_flight_frame(FlightContext& context, float rotor_phase, ScreenPanel panel,
                       std::span<const std::string_view> hints) {
    // Left empty for the cockpit view.
    std::optional<ChaseRequest> chase;
    if (context.chase_view) chase.emplace(ChaseRequest{context.aircraft, context.orbit, rotor_phase});
    draw_frame(context.framebuffer, context.text_scale, context.terrain, context.flight, context.training, chase,
               panel, hints);
}

}  // namespace vh
