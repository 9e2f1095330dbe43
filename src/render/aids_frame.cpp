#include "render/aids_frame.hpp"

#include <cmath>

#include "render/camera.hpp"
#include "render/heading_cue.hpp"
#include "render/hud.hpp"
#include "render/marker.hpp"
#include "render/panel.hpp"
#include "render/rasterizer.hpp"
#include "render/view_constants.hpp"

namespace vh {

void draw_frame_with_aids(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                          const FlightState& flight, const TrainingState& training,
                          const std::optional<ChaseRequest>& chase, ScreenPanel panel,
                          std::span<const std::string_view> hints, const AidsFrame& aids) {
    PixelRect covered;
    if (panel != ScreenPanel::None)
        covered = PanelLayout::of(framebuffer.width, framebuffer.height, text_scale)
                      .within(framebuffer.width, framebuffer.height);
    render_view(framebuffer, terrain, flight, chase, ObjectiveMarker::Shown, covered);
    const bool drawn_view = framebuffer.width >= kSmallestFrame && framebuffer.height >= kSmallestFrame;
    const Camera camera = chase ? Camera::chase(framebuffer.height, terrain, flight, chase->orbit)
                                : Camera::cockpit(framebuffer.height, flight);

    if (drawn_view && aids.ghost_model && aids.ghost) {
        const auto ghost = aids.ghost_model->draw(framebuffer, terrain, camera, *aids.ghost, aids.rotor_phase, covered);
        // The view has no depth to share: a ghost behind the player's
        // helicopter that overlaps it has the helicopter, and the marker
        // over it, drawn again.
        if (ghost && chase && ghost->depth > kChaseDistance) {
            const float e = camera.eye_height - flight.y;
            const ScreenPoint own{static_cast<float>(framebuffer.width) / 2,
                                  camera.horizon + camera.focal * (e - kEyeLift) / kChaseDistance};
            const float own_radius = camera.focal * aids.ghost_model->radius() / kChaseDistance;
            if (std::hypot(ghost->centre.x - own.x, ghost->centre.y - own.y) < ghost->radius + own_radius) {
                draw_aircraft(chase->model, framebuffer, camera.horizon, camera.focal, chase->orbit.yaw, e,
                              kChaseDistance, chase->rotor_phase, covered);
                draw_marker(framebuffer, terrain, flight, camera);
            }
        }
    }

    draw_hud(framebuffer, text_scale, flight, TrainingProgress::of(training), hints);
    if (aids.map) draw_moving_map(framebuffer, text_scale, flight, training, *aids.map);
    if (aids.heading_cue && drawn_view) draw_heading_cue(framebuffer, text_scale, flight, camera);
    if (!aids.note.empty()) {
        const HeadingCueLayout cue = HeadingCueLayout::of(framebuffer.width, framebuffer.height, text_scale);
        const std::uint64_t gap = framebuffer.height / 180;
        draw_note_above(framebuffer, text_scale, aids.note, cue.top > gap ? cue.top - gap : 0);
    }
    if (panel != ScreenPanel::None) draw_screen_panel(framebuffer, text_scale, training, panel == ScreenPanel::Completion);
    if (!aids.below_panel.empty()) draw_below_screen_panel(framebuffer, text_scale, aids.below_panel);
}

}  // namespace vh
