#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "main/flight.hpp"
#include "render/text_line.hpp"
#include "render/view.hpp"
#include "terrain/framebuffer.hpp"
#include "terrain/terrain.hpp"
#include "training/training.hpp"

namespace vh {

// One frame: the view, then the five HUD lines.
void draw_frame(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                const FlightState& flight, const TrainingState& training, const std::optional<ChaseRequest>& chase);

// The briefing panel (completed off) or the completion panel (on).
void draw_screen_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingState& training,
                       bool completed);

// What the HUD and the panels read of a training.
struct TrainingProgress {
    std::uint64_t waypoints = 0;  // N, the number of positions
    std::uint64_t current = 0;
    bool has_landing = false;

    // T: the waypoints, plus one for the landing.
    std::uint64_t total() const { return waypoints + (has_landing ? 1 : 0); }
    bool landing_leg() const { return has_landing && current == waypoints; }

    static TrainingProgress of(const TrainingState& training);
};

// The HUD's three changing lines.
TextLine hud_status_line(const FlightState& flight, const TrainingProgress& progress);
TextLine hud_objective_line(const TrainingProgress& progress);
TextLine hud_gauges_line(const FlightState& flight);

inline constexpr std::string_view kHudControlsLine =
    "ESPACO SUBIR | SHIFT DESCER | WASD VOAR | V CAMERA | R REINICIAR";
inline constexpr std::string_view kHudCameraLine = "IJKL OU BOTAO DIREITO: GIRAR CAMERA";

// The five HUD lines at scale s, over whatever is in the framebuffer.
void draw_hud(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
              const TrainingProgress& progress);

// A value rounded to the nearest whole number (halves away from zero) and
// written with at least `digits` digits, zero-filled: 7.4 -> "007".
TextLine padded_number(float value, std::uint32_t digits);

// Where a screen panel goes at scale s. A frame too narrow for the panel
// gets it at its left edge; whatever lies outside the frame is cut off.
struct PanelLayout {
    std::uint64_t left = 0;
    std::uint64_t top = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t title_rows = 0;  // the bar at the top
    std::uint64_t text_left = 0;
    std::array<std::uint64_t, 3> text_top{};

    static PanelLayout of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale);
};

// The three lines of the briefing (completed off) or completion panel.
std::array<TextLine, 3> panel_lines(const TrainingProgress& progress, bool completed);

// The panel as draw_screen_panel draws it, from the training's progress.
void draw_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingProgress& progress,
                bool completed);

}  // namespace vh
