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
    // What is painted over afterwards need not be drawn beneath: the screen
    // panel, or else the map, which paints every pixel of its square.
    PixelRect covered;
    if (panel != ScreenPanel::None)
        covered = PanelLayout::of(framebuffer.width, framebuffer.height, text_scale)
                      .within(framebuffer.width, framebuffer.height);
    else if (aids.map && aids.map->layer)
        covered = moving_map_area(framebuffer.width, framebuffer.height, text_scale, aids.map->size);
    const bool drawn_view = framebuffer.width >= kSmallestFrame && framebuffer.height >= kSmallestFrame;
    const bool ghosted = drawn_view && aids.ghost_model && aids.ghost;
    // With a ghost the view is drawn without the helicopter, which goes in
    // after it or before it by their distance from the camera (the view
    // keeps no depth to share), and the marker over both, as the view puts
    // it over the helicopter.
    static const AircraftModel kNoHelicopter;
    std::optional<ChaseRequest> view_chase = chase;
    if (ghosted && chase) view_chase.emplace(ChaseRequest{kNoHelicopter, chase->orbit, chase->rotor_phase});
    render_view(framebuffer, terrain, flight, view_chase, ghosted ? ObjectiveMarker::Hidden : ObjectiveMarker::Shown,
                covered);
    const Camera camera = chase ? Camera::chase(framebuffer.height, terrain, flight, chase->orbit)
                                : Camera::cockpit(framebuffer.height, flight);
    if (ghosted) {
        const auto draw_helicopter = [&] {
            if (chase)
                draw_aircraft(chase->model, framebuffer, camera.horizon, camera.focal, chase->orbit.yaw,
                              camera.eye_height - flight.y, kChaseDistance, chase->rotor_phase, covered);
        };
        const std::optional<float> depth = aids.ghost_model->depth(terrain, camera, *aids.ghost);
        const bool ghost_behind = depth && *depth > kChaseDistance;
        if (!ghost_behind) draw_helicopter();
        aids.ghost_model->draw(framebuffer, terrain, camera, *aids.ghost, aids.rotor_phase, covered);
        if (ghost_behind) draw_helicopter();
        draw_marker(framebuffer, terrain, flight, camera);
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
