#include "render/frame.hpp"

#include "render/hud.hpp"
#include "render/panel.hpp"

namespace vh {

void draw_frame(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                const FlightState& flight, const TrainingState& training, const std::optional<ChaseRequest>& chase) {
    render_view(framebuffer, terrain, flight, chase);
    draw_hud(framebuffer, text_scale, flight, TrainingProgress::of(training));
}

void draw_frame_without_objective(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                                  const FlightState& flight, const std::optional<ChaseRequest>& chase) {
    render_view(framebuffer, terrain, flight, chase, ObjectiveMarker::Hidden);
    draw_hud_without_objective(framebuffer, text_scale, flight);
}

void draw_screen_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingState& training,
                       bool completed) {
    draw_panel(framebuffer, text_scale, TrainingProgress::of(training), completed);
}

}  // namespace vh
