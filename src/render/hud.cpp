/*
 * Composes the HUD's text and draws it as rows down the left margin. The status and objective
 * lines are chosen from a small snapshot of the training, the gauges from the flight, and the
 * hints from the bound key names. Both public draw functions end in one helper, where a null
 * progress means a flight without an objective. The hint lines are built apart from drawing, which
 * takes them as views that must outlive the call.
 */
#include "render/hud.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/numeric.hpp"
#include "render/text.hpp"

namespace vh {

TrainingProgress TrainingProgress::of(const TrainingState& training) {
    return {training.positions().size(), training.current(), training.has_landing()};
}

// The sign is not counted in the digits: -7.4 with 3 digits gives "-007", while -0.4 rounds to
// zero and gives "000". A longer number is written whole, never cut.
TextLine padded_number(float value, std::uint32_t digits) {
    const std::int64_t n = saturating_cast<std::int64_t>(std::round(value));
    // The magnitude of the smallest 64-bit value does not fit in 64 signed bits.
    const std::uint64_t magnitude = n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    TextLine digits_only;
    digits_only << magnitude;
    TextLine line;
    if (n < 0) line << "-";
    for (std::size_t i = digits_only.view().size(); i < digits; ++i) line << "0";
    return line << digits_only.view();
}

// Completion is read from the flight, not from progress. current counts from 0, so the third of
// five waypoints with a landing reads "PONTO 3/6".
TextLine hud_status_line(const FlightState& flight, const TrainingProgress& progress) {
    const float dist = std::hypot(flight.target_x - flight.x, flight.target_z - flight.z);
    TextLine line;
    if (flight.completed) {
        line << "TREINAMENTO CONCLUIDO  " << progress.current << "/" << progress.total();
    } else if (progress.landing_leg()) {
        line << "POUSO  DIST " << padded_number(dist, 3).view();
    } else {
        line << "PONTO " << progress.current + 1 << "/" << progress.total() << "  DIST "
             << padded_number(dist, 3).view();
    }
    return line;
}

// The first test wins, so a training with a single waypoint shows the take-off text, not the one
// for the last marker. With three waypoints and a landing, current 0 is take-off, 1 the next
// marker, 2 the last, 3 the landing and 4 the end.
TextLine hud_objective_line(const TrainingProgress& progress) {
    TextLine line;
    if (progress.current == 0) {
        line << "DECOLE E PASSE PELO PRIMEIRO MARCADOR";
    } else if (progress.current == progress.total()) {
        line << "TREINAMENTO CONCLUIDO";
    } else if (progress.landing_leg()) {
        line << "FREIE E POUSE JUNTO AO MARCADOR";
    } else if (progress.current + 1 == progress.waypoints) {
        line << "PASSE PELO ULTIMO MARCADOR";
    } else {
        line << "SIGA ATE O PROXIMO MARCADOR";
    }
    return line;
}

// ALT is the world height y, unlike the heading cue's AGL, which is flight.altitude.
TextLine hud_gauges_line(const FlightState& flight) {
    TextLine line;
    line << "ALT " << padded_number(flight.y, 3).view() << "  VEL " << padded_number(flight.speed, 2).view();
    return line;
}

std::vector<std::string> hud_hint_lines(const KeyNames& names) {
    // Keys named by one character run together, as in "WASD"; longer
    // names are kept apart.
    auto keys = [](std::initializer_list<const std::string*> group) {
        // One longer name separates the whole group: "UP", "A", "S", "D" becomes "UP/A/S/D".
        const bool letters = std::ranges::all_of(group, [](const std::string* n) { return n->size() == 1; });
        std::string joined;
        for (const std::string* n : group) {
            if (!letters && !joined.empty()) joined += '/';
            joined += *n;
        }
        return joined;
    };
    const std::string controls[] = {
        names.climb + " SUBIR",
        names.descend + " DESCER",
        keys({&names.forward, &names.left, &names.brake, &names.right}) + " VOAR",
        names.view + " CAMERA",
        names.restart + " REINICIAR",
    };
    // Starts with one empty line so that back() is valid for the first part.
    std::vector<std::string> lines(1);
    for (const std::string& part : controls) {
        std::string& line = lines.back();
        if (line.empty()) {
            // The 3 is the length of " | ". The usual controls come to 64 characters and stay on
            // one line. A part is never split, even if it alone exceeds kHudColumns.
            line = part;
        } else if (line.size() + 3 + part.size() <= kHudColumns) {
            line += " | " + part;
        } else {
            // This may move the strings and leave the reference line dangling, so it is taken
            // afresh for each part.
            lines.push_back(part);
        }
    }
    lines.push_back(keys({&names.orbit_up, &names.orbit_left, &names.orbit_down, &names.orbit_right}) +
                    " OU BOTAO DIREITO: GIRAR CAMERA");
    return lines;
}

namespace {

// Rows are fixed multiples of the scale: at scale 2 they start at 16, 40, 64, then 88 and 112 for
// two hints. Without progress the first two stay empty and the rest do not move up.
void draw_hud_lines(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
                    const TrainingProgress* progress, std::span<const std::string_view> hints) {
    const std::uint64_t s = text_scale;
    const std::uint32_t x = text_position(8 * s);
    if (progress) {
        draw_text(framebuffer, x, text_position(8 * s), text_scale, hud_status_line(flight, *progress).view());
        draw_text(framebuffer, x, text_position(20 * s), text_scale, hud_objective_line(*progress).view());
    }
    draw_text(framebuffer, x, text_position(32 * s), text_scale, hud_gauges_line(flight).view());
    for (std::size_t i = 0; i < hints.size(); ++i)
        draw_text(framebuffer, x, text_position((44 + 12 * i) * s), text_scale, hints[i]);
}

}  // namespace

void draw_hud(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
              const TrainingProgress& progress, std::span<const std::string_view> hints) {
    draw_hud_lines(framebuffer, text_scale, flight, &progress, hints);
}

void draw_hud_without_objective(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
                                std::span<const std::string_view> hints) {
    draw_hud_lines(framebuffer, text_scale, flight, nullptr, hints);
}

}  // namespace vh
