#include "render/hud.hpp"

#include <algorithm>
#include <cmath>

#include "core/numeric.hpp"
#include "render/text.hpp"

namespace vh {

TrainingProgress TrainingProgress::of(const TrainingState& training) {
    return {training.positions().size(), training.current(), training.has_landing()};
}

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

TextLine hud_gauges_line(const FlightState& flight) {
    TextLine line;
    line << "ALT " << padded_number(flight.y, 3).view() << "  VEL " << padded_number(flight.speed, 2).view();
    return line;
}

namespace {

void draw_hud_lines(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
                    const TrainingProgress* progress) {
    const std::uint64_t s = text_scale;
    const std::uint32_t x = text_position(8 * s);
    if (progress) {
        draw_text(framebuffer, x, text_position(8 * s), text_scale, hud_status_line(flight, *progress).view());
        draw_text(framebuffer, x, text_position(20 * s), text_scale, hud_objective_line(*progress).view());
    }
    draw_text(framebuffer, x, text_position(32 * s), text_scale, hud_gauges_line(flight).view());
    draw_text(framebuffer, x, text_position(44 * s), text_scale, kHudControlsLine);
    draw_text(framebuffer, x, text_position(56 * s), text_scale, kHudCameraLine);
}

}  // namespace

void draw_hud(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
              const TrainingProgress& progress) {
    draw_hud_lines(framebuffer, text_scale, flight, &progress);
}

void draw_hud_without_objective(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight) {
    draw_hud_lines(framebuffer, text_scale, flight, nullptr);
}

}  // namespace vh
