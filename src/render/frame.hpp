#pragma once

#include <cstdint>
#include <optional>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/view.hpp"
#include "training/training.hpp"
#include "world/terrain.hpp"

namespace vh {

// One frame: the view, then the five HUD lines.
void draw_frame(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                const FlightState& flight, const TrainingState& training, const std::optional<ChaseRequest>& chase);

// The frame of a flight that has no objective on its terrain: the view
// without the marker, and the HUD without the lines about the objective.
void draw_frame_without_objective(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                                  const FlightState& flight, const std::optional<ChaseRequest>& chase);

// The briefing panel (completed off) or the completion panel (on).
void draw_screen_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingState& training,
                       bool completed);

}  // namespace vh
