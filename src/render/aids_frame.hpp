#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/aid_panels.hpp"
#include "render/frame.hpp"
#include "render/ghost.hpp"
#include "render/moving_map.hpp"
#include "render/view.hpp"
#include "training/track.hpp"
#include "training/training.hpp"
#include "world/terrain.hpp"

namespace vh {

// What the training aids add to a frame; each part is drawn when given.
struct AidsFrame {
    bool heading_cue = false;
    std::optional<MovingMap> map;
    // The best run's helicopter in the view, at `ghost`, its rotors at
    // `rotor_phase`.
    GhostModel* ghost_model = nullptr;
    std::optional<TrackSample> ghost;
    float rotor_phase = 0;
    // A note over the cue (a checkpoint confirmed).
    std::span<const PanelLine> note;
    // A panel under the screen panel (the results, the course).
    std::span<const PanelLine> below_panel;
};

// The frame as draw_frame draws it, with the aids: the view, the ghost in
// it, the HUD, the map, the heading cue, the note, then the screen panel and
// the panel below it. The ghost never hides the player's helicopter when it
// is farther away.
void draw_frame_with_aids(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                          const FlightState& flight, const TrainingState& training,
                          const std::optional<ChaseRequest>& chase, ScreenPanel panel,
                          std::span<const std::string_view> hints, const AidsFrame& aids);

}  // namespace vh
