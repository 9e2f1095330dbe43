#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/framebuffer.hpp"
#include "render/text.hpp"
#include "training/run_log.hpp"

namespace vh {

// The small panels of the training aids, in the screen panels' style: the
// note that confirms a checkpoint, the results of a completed flight and
// the course picked at the briefing.

// A stretch of text in one colour; a line is the runs one after another.
struct TextRun {
    std::string text;
    std::uint32_t colour = kTextColour;
    bool operator==(const TextRun&) const = default;
};
using PanelLine = std::vector<TextRun>;

// Times gained show green, times lost red.
inline constexpr std::uint32_t kGainColour = 0x7CFC7C;
inline constexpr std::uint32_t kLossColour = 0xFF6B5B;

// Seconds with one decimal: "14.2 S".
std::string seconds_text(float seconds);
// A difference to the best: "-1.2 S" green, "+0.8 S" red, "+0.0 S" as text.
TextRun difference_run(float difference);

// The note of a confirmed checkpoint: "PONTO N CONFIRMADO" (the landing:
// "POUSO CONFIRMADO"), then the leg's time and, when a best exists, the
// difference to the best run's same leg.
std::vector<PanelLine> confirmation_lines(std::uint64_t objective, bool landing, float leg_time,
                                          std::optional<float> difference);

// How a completed flight went.
struct RunResults {
    float total = 0;
    std::vector<float> legs;  // each objective's leg
    // The best run before this flight, when there was one: its total and
    // the difference of each leg to its leg.
    std::optional<float> best_total;
    std::vector<std::optional<float>> leg_differences;
    bool new_best = false;
    std::optional<LandingResult> landing;  // none for a route without one
};

// The results panel's lines, at most `columns` characters each: the total
// and the best, the landing's grade, and the legs in columns.
std::vector<PanelLine> results_lines(const RunResults& results, std::size_t columns);

// The briefing's course line: "CURSO 3/7  TRAVESSIA DA SERRA", then
// "EXTENSAO 540  PGUP/PGDN: TROCAR" naming the keys given.
std::vector<PanelLine> course_lines(std::size_t index, std::size_t count, std::string_view title, float length,
                                    std::string_view keys);

// The characters a line of a panel below the screen panel may hold.
std::size_t below_panel_columns(std::uint32_t text_scale);

// A panel under the briefing or completion panel, as wide as it, holding
// `lines`: beside it, never over it. Lines that would pass the frame's
// bottom are left out.
void draw_below_screen_panel(Framebuffer& framebuffer, std::uint32_t text_scale, std::span<const PanelLine> lines);

// A panel centred across the frame whose bottom edge is at row `bottom`.
void draw_note_above(Framebuffer& framebuffer, std::uint32_t text_scale, std::span<const PanelLine> lines,
                     std::uint64_t bottom);

}  // namespace vh
