#include "render/hud.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/pixel_fill.hpp"
#include "render/text.hpp"
#include "terrain/numeric.hpp"

namespace vh {
namespace {

constexpr std::uint32_t kPanelTitleColour = 0x8CAE73;
constexpr std::uint32_t kPanelBodyColour = 0x152529;

// Text positions are multiples of the scale; one that does not fit in 32
// bits is off any frame, and stays off it.
std::uint32_t position(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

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

void draw_hud(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
              const TrainingProgress& progress) {
    const std::uint64_t s = text_scale;
    const std::uint32_t x = position(8 * s);
    draw_text(framebuffer, x, position(8 * s), text_scale, hud_status_line(flight, progress).view());
    draw_text(framebuffer, x, position(20 * s), text_scale, hud_objective_line(progress).view());
    draw_text(framebuffer, x, position(32 * s), text_scale, hud_gauges_line(flight).view());
    draw_text(framebuffer, x, position(44 * s), text_scale, kHudControlsLine);
    draw_text(framebuffer, x, position(56 * s), text_scale, kHudCameraLine);
}

void draw_frame(Framebuffer& framebuffer, std::uint32_t text_scale, const Terrain& terrain,
                const FlightState& flight, const TrainingState& training, const std::optional<ChaseRequest>& chase) {
    render_view(framebuffer, terrain, flight, chase);
    draw_hud(framebuffer, text_scale, flight, TrainingProgress::of(training));
}

PanelLayout PanelLayout::of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale) {
    const std::uint64_t s = text_scale;
    PanelLayout p;
    p.width = 440 * s;
    p.height = 78 * s;
    p.left = frame_width >= p.width ? (frame_width - p.width) / 2 : 0;
    p.top = frame_height / 3;
    p.title_rows = 2 * s;
    p.text_left = p.left + 14 * s;
    p.text_top = {p.top + 13 * s, p.top + 32 * s, p.top + 51 * s};
    return p;
}

std::array<TextLine, 3> panel_lines(const TrainingProgress& progress, bool completed) {
    std::array<TextLine, 3> lines;
    if (completed) {
        lines[0] << "MISSAO CONCLUIDA";
        lines[1] << progress.current << "/" << progress.total() << " OBJETIVOS CONFIRMADOS";
        lines[2] << "ENTER: VOLTAR AO BRIEFING";
    } else {
        lines[0] << "TREINAMENTO DE NAVEGACAO";
        lines[1] << progress.total() << " OBJETIVOS  |  SIGA O MARCADOR";
        lines[2] << "ENTER: INICIAR VOO";
    }
    return lines;
}

void draw_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingProgress& progress,
                bool completed) {
    const std::uint64_t w = framebuffer.width;
    const std::uint64_t h = framebuffer.height;
    const PanelLayout p = PanelLayout::of(framebuffer.width, framebuffer.height, text_scale);
    const std::uint64_t x0 = std::min(p.left, w);
    const std::uint64_t x1 = std::min(p.left + p.width, w);
    const std::uint64_t y_end = std::min(p.top + p.height, h);
    for (std::uint64_t y = p.top; y < y_end; ++y) {
        const std::uint32_t colour = y < p.top + p.title_rows ? kPanelTitleColour : kPanelBodyColour;
        if (x1 > x0) fill_pixels(framebuffer.pixels.data() + y * w + x0, x1 - x0, colour);
    }
    const auto lines = panel_lines(progress, completed);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        draw_text(framebuffer, position(p.text_left), position(p.text_top[i]), text_scale, lines[i].view());
    }
}

void draw_screen_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingState& training,
                       bool completed) {
    draw_panel(framebuffer, text_scale, TrainingProgress::of(training), completed);
}

}  // namespace vh
