#include "render/overlay.hpp"

#include <algorithm>
#include <cmath>

#include "core/utf8.hpp"
#include "render/pixel_fill.hpp"
#include "render/text.hpp"

namespace vh {
namespace {

// The colours of the screen panels.
constexpr std::uint32_t kTitleColour = 0x8CAE73;
constexpr std::uint32_t kBodyColour = 0x152529;

constexpr std::string_view kEllipsis = "...";

// The text in the font's characters: printable ASCII stays, any other
// character becomes one '?', so that a character is a byte and a cell.
std::string in_font(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_code_point(text, pos);
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return out;
}

// `word` in `columns` characters: whole when it fits, otherwise its start,
// "..." and its end, the end (where a path has its file name) taking two
// thirds of the room.
std::string shortened(std::string_view word, std::size_t columns) {
    if (word.size() <= columns) return std::string(word);
    if (columns <= kEllipsis.size()) return std::string(word.substr(0, columns));
    const std::size_t room = columns - kEllipsis.size();
    const std::size_t head = room / 3;
    return std::string(word.substr(0, head)) + std::string(kEllipsis) +
           std::string(word.substr(word.size() - (room - head)));
}

// `text` wrapped at spaces into lines of `columns` characters at most.
void wrap_into(std::vector<std::string>& lines, std::string_view text, std::size_t columns) {
    std::string line;
    bool started = false;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) space = text.size();
        const std::string_view word = text.substr(start, space - start);
        start = space + 1;
        if (!started) {
            line = shortened(word, columns);
            started = true;
        } else if (line.size() + 1 + word.size() <= columns) {
            line += ' ';
            line += word;
        } else if (!word.empty()) {
            lines.push_back(std::move(line));
            line = shortened(word, columns);
        }
    }
    lines.push_back(std::move(line));
}

// `line` padded with spaces to `column` characters, at least `gap` of them.
std::string padded(std::string line, std::size_t column, std::size_t gap = 2) {
    line.append(std::max(gap, column > line.size() ? column - line.size() : 0), ' ');
    return line;
}

// A key and the arrow that does the same, once when they are the same.
std::string with_arrow(const std::string& key, std::string_view arrow) {
    return key == arrow ? key : key + " / " + std::string(arrow);
}

}  // namespace

std::size_t overlay_columns(std::uint32_t frame_width, std::uint32_t text_scale, OverlayPlace place) {
    const std::uint64_t s = std::max<std::uint64_t>(text_scale, 1);
    // The panel's margins (14s each side) and, away from the centre, its
    // distance from the frame's edge (8s), kept on the far side as well.
    const std::uint64_t frame = place == OverlayPlace::Centre ? 28 * s : 44 * s;
    return frame_width > frame ? static_cast<std::size_t>((frame_width - frame) / (8 * s)) : 0;
}

std::vector<std::string> fit_note(std::span<const std::string_view> lines, std::size_t columns,
                                  std::size_t max_lines) {
    std::vector<std::string> fitted;
    for (std::string_view line : lines) wrap_into(fitted, in_font(line), columns);
    if (fitted.size() > max_lines) {
        fitted.resize(max_lines);
        if (!fitted.empty()) {
            std::string& last = fitted.back();
            last.resize(std::min(last.size(), columns > kEllipsis.size() ? columns - kEllipsis.size() : 0));
            last += kEllipsis.substr(0, std::min(columns, kEllipsis.size()));
        }
    }
    return fitted;
}

std::vector<std::string> pause_lines(const KeyNames& names) {
    return {std::string(kPauseLines[0]), names.pause + ": CONTINUAR O VOO"};
}

std::vector<std::string> help_lines(const KeyNames& k) {
    // The columns of the help with the usual keys: the second column at
    // 20 characters, the close key's text ending the title line.
    constexpr std::size_t kSecond = 20, kTitleWidth = 44;
    const std::string close = k.help + ": FECHAR";
    std::vector<std::string> lines{
        padded("AJUDA - CONTROLES", kTitleWidth > close.size() ? kTitleWidth - close.size() : 0) + close,
        padded(with_arrow(k.forward, "SETA ACIMA"), kSecond) + "ACELERAR",
        padded(with_arrow(k.brake, "SETA ABAIXO"), kSecond) + "FREAR",
        padded(k.left + " " + k.right + " / SETAS", kSecond) + "VIRAR",
        padded(k.climb + " / " + k.descend, kSecond) + "SUBIR / DESCER",
        padded(k.orbit_up + " " + k.orbit_left + " " + k.orbit_down + " " + k.orbit_right + " / BOTAO DIREITO",
               kSecond) +
            "GIRAR CAMERA",
        k.view + "  CAMERA EXTERNA OU CABINE",
        std::string(kHelpLines[7]),
        padded(k.restart + "  REINICIAR", kSecond) + k.pause + "  PAUSAR",
        padded(k.mute + "  SOM", kSecond) + k.stats + "  ESTATISTICAS",
        padded(k.fullscreen + " OU ALT+ENTER", kSecond) + "TELA CHEIA",
        padded(k.screenshot + "  CAPTURA DE TELA", kSecond + 3) + "ESC (SEGURAR)  SAIR",
        padded(k.heading_cue + "  RUMO AO PONTO", kSecond) + k.map + "  MAPA",
        padded(k.map_size + "  MAPA GRANDE", kSecond) + k.map_zoom_out + " " + k.map_zoom_in + "  ZOOM DO MAPA",
        padded(k.confirmations + "  CONFIRMACOES", kSecond) + k.ghost + "  FANTASMA DO RECORDE",
        k.course_previous + " / " + k.course_next + "  ESCOLHER O CURSO (BRIEFING)",
    };
    // The controller and the objectives name no keyboard key.
    for (std::size_t i = lines.size(); i < kHelpLines.size(); ++i) lines.emplace_back(kHelpLines[i]);
    return lines;
}

OverlayLayout OverlayLayout::of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale,
                                std::size_t lines, std::size_t columns, OverlayPlace place) {
    const std::uint64_t s = text_scale;
    const std::uint64_t w = frame_width;
    const std::uint64_t h = frame_height;
    OverlayLayout o;
    o.line_pitch = 12 * s;
    o.width = 28 * s + 8 * s * columns;
    // Title bar, 8s above the first line, 12s per line, 4s below the last.
    o.height = 2 * s + 8 * s + o.line_pitch * lines + 4 * s;
    const std::uint64_t margin = 8 * s;
    switch (place) {
    case OverlayPlace::Centre:
        o.left = w > o.width ? (w - o.width) / 2 : 0;
        o.top = h > o.height ? (h - o.height) / 2 : 0;
        break;
    case OverlayPlace::TopRight:
        o.left = w > o.width + margin ? w - o.width - margin : 0;
        o.top = margin;
        break;
    case OverlayPlace::BottomLeft:
        o.left = margin;
        o.top = h > o.height + margin ? h - o.height - margin : 0;
        break;
    }
    o.text_left = o.left + 14 * s;
    o.first_text_top = o.top + 10 * s;
    return o;
}

void draw_overlay_panel(Framebuffer& framebuffer, std::uint32_t text_scale, std::span<const std::string_view> lines,
                        OverlayPlace place, std::size_t min_columns) {
    std::size_t columns = min_columns;
    for (std::string_view line : lines) columns = std::max(columns, line.size());
    const OverlayLayout o =
        OverlayLayout::of(framebuffer.width, framebuffer.height, text_scale, lines.size(), columns, place);
    const std::uint64_t w = framebuffer.width;
    const std::uint64_t x0 = std::min(o.left, w);
    const std::uint64_t x1 = std::min(o.left + o.width, w);
    const std::uint64_t y_end = std::min<std::uint64_t>(o.top + o.height, framebuffer.height);
    const std::uint64_t title_end = o.top + 2 * std::uint64_t{text_scale};
    for (std::uint64_t y = o.top; y < y_end && x1 > x0; ++y)
        fill_pixels(framebuffer.pixels.data() + y * w + x0, x1 - x0, y < title_end ? kTitleColour : kBodyColour);
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text(framebuffer, text_position(o.text_left), text_position(o.first_text_top + o.line_pitch * i),
                  text_scale, lines[i]);
}

void append_tenths(TextLine& line, float value) {
    const float tenths = std::round(std::max(value, 0.0f) * 10.0f);
    const auto t = tenths < 1e15f ? static_cast<std::uint64_t>(tenths) : std::uint64_t{0};
    line << t / 10 << "." << t % 10;
}

}  // namespace vh
