#include "app/flight_context.hpp"

#include <optional>

#include "render/frame.hpp"

namespace vh {

void draw_flight_frame(FlightContext& context, float rotor_phase, ScreenPanel panel,
                       std::span<const std::string_view> hints) {
    std::optional<ChaseRequest> chase;
    if (context.chase_view) chase.emplace(ChaseRequest{context.aircraft, context.orbit, rotor_phase});
    draw_frame(context.framebuffer, context.text_scale, context.terrain, context.flight, context.training, chase,
               panel, hints);
}

}  // namespace vh
