#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/key_texts.hpp"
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
// The hints under the gauges with the usual keys.
inline constexpr std::array<std::string_view, 2> kHudHintLines{kHudControlsLine, kHudCameraLine};

// A HUD line of at most this many characters fits the frame at every size
// the program uses: the text scale is at most a 640th of the frame's width,
// so a line has 80 cells, less the one of the left margin.
inline constexpr std::size_t kHudColumns = 79;

// The hints naming the keys bound now: the controls, then the camera. With
// longer key names the controls take two lines rather than run off the
// frame; with the usual keys they are kHudHintLines.
std::vector<std::string> hud_hint_lines(const KeyNames& names);

// The HUD at scale s, over whatever is in the framebuffer: the status,
// objective and gauges lines, then the hint lines 12s apart.
void draw_hud(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
              const TrainingProgress& progress, std::span<const std::string_view> hints = kHudHintLines);

// The HUD of a flight without an objective: the gauges and the hints in
// their places; the status and objective lines stay empty.
void draw_hud_without_objective(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
                                std::span<const std::string_view> hints = kHudHintLines);

// A value rounded to the nearest whole number (halves away from zero) and
// written with at least `digits` digits, zero-filled: 7.4 -> "007".
TextLine padded_number(float value, std::uint32_t digits);

}  // namespace vh
