/*
 * Composes a whole frame in a fixed order: the view, the HUD over it, then the screen panel on
 * top. The view is told which pixels the panel will cover, so the same `panel` value has to reach
 * both steps.
 */
#include "render/frame.hpp"

#include "render/hud.hpp"
#include "render/panel.hpp"

namespace vh {
namespace {

// The pixels the panel paints over, left to it by the view.
PixelRect covered_by(ScreenPanel panel, const Framebuffer& framebuffer, std::uint32_t text_scale) {
    // An empty rectangle covers nothing, so the view is drawn in full.
    if (panel == ScreenPanel::None) return {};
    return PanelLayout::of(framebuffer.width, framebuffer.height, text_scale)
        .within(framebuffer.width, framebuffer.height);
}

void draw_panel_of(ScreenPanel panel, Framebuffer& framebuffer, std::uint32_t text_scale,
                   const TrainingState& training) {
    // Any panel other than the completion one is drawn as not completed.
    if (panel != ScreenPanel::None)
        draw_screen_panel(framebuffer, text_scale, training, panel == ScreenPanel::Completion);
}

}  // namespace

void draw_frame(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                const FlightState& flight, const TrainingState& training, const std::optional<ChaseRequest>& chase,
                ScreenPanel panel, std::span<const std::string_view> hints) {
    render_view(framebuffer, terrain, flight, chase, ObjectiveMarker::Shown,
                covered_by(panel, framebuffer, text_scale));
    draw_hud(framebuffer, text_scale, flight, TrainingProgress::of(training), hints);
    draw_panel_of(panel, framebuffer, text_scale, training);
}

// Leaves the objective out of both the marker and the HUD; `training` is then read only by the
// panel.
void draw_frame_without_objective(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                                  const FlightState& flight, const TrainingState& training,
                                  const std::optional<ChaseRequest>& chase, ScreenPanel panel,
                                  std::span<const std::string_view> hints) {
    render_view(framebuffer, terrain, flight, chase, ObjectiveMarker::Hidden,
                covered_by(panel, framebuffer, text_scale));
    draw_hud_without_objective(framebuffer, text_scale, flight, hints);
    draw_panel_of(panel, framebuffer, text_scale, training);
}

void draw_screen_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingState& training,
                       bool completed) {
    // Progress is derived again from `training` on each call, as for the HUD, so both show the
    // same state.
    draw_panel(framebuffer, text_scale, TrainingProgress::of(training), completed);
}

}  // namespace vh
