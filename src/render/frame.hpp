#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/hud.hpp"
#include "render/view.hpp"
#include "training/training.hpp"
#include "world/terrain.hpp"

namespace vh {

// The screen panel a frame shows over the flight, if any.
enum class ScreenPanel { None, Briefing, Completion };

// One frame: the view, then the HUD (its hints naming the keys as given),
// then the screen panel. The view leaves the panel's rectangle to the panel.
void draw_frame(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                const FlightState& flight, const TrainingState& training, const std::optional<ChaseRequest>& chase,
                ScreenPanel panel = ScreenPanel::None, std::span<const std::string_view> hints = kHudHintLines);

// The frame of a flight that has no objective on its terrain: the view
// without the marker, and the HUD without the lines about the objective;
// then the screen panel.
void draw_frame_without_objective(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                                  const FlightState& flight, const TrainingState& training,
                                  const std::optional<ChaseRequest>& chase, ScreenPanel panel = ScreenPanel::None,
                                  std::span<const std::string_view> hints = kHudHintLines);

// The briefing panel (completed off) or the completion panel (on).
void draw_screen_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingState& training,
                       bool completed);

}  // namespace vh
