#pragma once

#include <cstdint>
#include <string_view>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/text_line.hpp"
#include "training/training.hpp"

namespace vh {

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

// The HUD of a flight without an objective: the gauges and the two fixed
// lines in their places; the status and objective lines stay empty.
void draw_hud_without_objective(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight);

// A value rounded to the nearest whole number (halves away from zero) and
// written with at least `digits` digits, zero-filled: 7.4 -> "007".
TextLine padded_number(float value, std::uint32_t digits);

}  // namespace vh
