/*
 * Builds the text of the training panels as runs of coloured characters and paints them in boxes
 * measured on a character grid, 8 pixels a character and 12 a line, times the text scale. The
 * functions that make lines never touch a frame. The two that draw work out a place and a width
 * and hand over to draw_panel_at, which drops the lines that do not fit and does the painting.
 * Times and differences pass through seconds_text, whose " S" ending results_lines cuts off by
 * length.
 */
#include "render/aid_panels.hpp"

#include <algorithm>
#include <cmath>

#include "core/numeric.hpp"
#include "render/panel.hpp"
#include "render/shapes.hpp"
#include "render/text_line.hpp"

namespace vh {
namespace {

constexpr std::uint32_t kAidTitleColour = 0x8CAE73;
constexpr std::uint32_t kAidBodyColour = 0x152529;
// The course's name stands out as the map's current circle does.
constexpr std::uint32_t kCourseTitleColour = 0xFFD23C;

std::size_t line_length(const PanelLine& line) {
    std::size_t n = 0;
    for (const TextRun& run : line) n += run.text.size();
    return n;
}

// A panel at (left, top), `width` pixels wide, and the lines in it.
void draw_panel_at(Framebuffer& fb, std::uint32_t text_scale, std::span<const PanelLine> lines, std::uint64_t left,
                   std::uint64_t top, std::uint64_t width) {
    const std::uint64_t s = std::max<std::uint32_t>(text_scale, 1);
    const std::uint64_t pitch = 12 * s;
    // Only the lines that fit above the frame's bottom.
    std::size_t shown = lines.size();
    while (shown > 0 && top + 14 * s + pitch * shown > fb.height) --shown;
    // With no lines, or no room for even one, not even the title bar is painted. At scale 1 one
    // line needs 26 rows, so a top of 700 in a frame 720 high shows nothing.
    if (shown == 0) return;
    // The 14s are the 2s title bar, 8s above the first line and what is left so that 8s also
    // remain under the last line's 8s glyphs.
    const std::uint64_t height = 14 * s + pitch * shown;
    const PixelRect all = whole_frame(fb);
    const auto i64 = [](std::uint64_t v) { return static_cast<std::int64_t>(std::min<std::uint64_t>(v, 1u << 30)); };
    fill_box(fb, all, i64(left), i64(top), i64(left + width), i64(top + 2 * s), kAidTitleColour);
    fill_box(fb, all, i64(left), i64(top + 2 * s), i64(left + width), i64(top + height), kAidBodyColour);
    for (std::size_t i = 0; i < shown; ++i) {
        // Nothing here cuts a line at the panel's right edge: callers keep lines within (width -
        // 28s) / 8s characters.
        std::uint64_t x = left + 14 * s;
        for (const TextRun& run : lines[i]) {
            draw_text(fb, text_position(x), text_position(top + 10 * s + pitch * i), text_scale, run.text, run.colour);
            x += 8 * s * run.text.size();
        }
    }
}

}  // namespace

std::string seconds_text(float seconds) {
    // Rounding to whole tenths comes before the split, so that a carry reaches the seconds: 9.96
    // becomes 100 tenths and prints "10.0 S", not "9.10 S". Negative values count as 0.
    const float tenths = std::round(std::max(seconds, 0.0f) * 10.0f);
    const auto t = saturating_cast<std::uint64_t>(tenths);
    TextLine line;
    line << t / 10 << "." << t % 10 << " S";
    return std::string(line.view());
}

TextRun difference_run(float difference) {
    const float tenths = std::round(difference * 10.0f);
    // Tested after rounding, so -0.04 shows as the neutral "+0.0 S" instead of a green "-0.0 S".
    if (tenths == 0.0f || !std::isfinite(tenths)) return {"+0.0 S", kTextColour};
    const bool gained = tenths < 0;
    return {(gained ? "-" : "+") + seconds_text(std::fabs(difference)), gained ? kGainColour : kLossColour};
}

// `objective` is printed as given, so it must already count from 1; a landing ignores it.
std::vector<PanelLine> confirmation_lines(std::uint64_t objective, bool landing, float leg_time,
                                          std::optional<float> difference) {
    TextLine title;
    if (landing) title << "POUSO CONFIRMADO";
    else title << "PONTO " << objective << " CONFIRMADO";
    PanelLine times{{seconds_text(leg_time), kTextColour}};
    if (difference) {
        times.push_back({"  ", kTextColour});
        times.push_back(difference_run(*difference));
    }
    return {{{std::string(title.view()), kTextColour}}, times};
}

std::vector<PanelLine> results_lines(const RunResults& r, std::size_t columns) {
    std::vector<PanelLine> lines;
    lines.push_back({{"RESULTADO DO VOO", kTextColour}});
    PanelLine total{{"TOTAL " + seconds_text(r.total), kTextColour}};
    if (r.new_best) {
        total.push_back({"  NOVO RECORDE", kGainColour});
        // A first completed flight is a record with no earlier total to show.
        if (r.best_total) total.push_back({" (ANTES " + seconds_text(*r.best_total) + ")", kTextColour});
    } else if (r.best_total) {
        total.push_back({"  RECORDE " + seconds_text(*r.best_total) + " ", kTextColour});
        total.push_back(difference_run(r.total - *r.best_total));
    }
    lines.push_back(std::move(total));
    if (r.landing) {
        // seconds_text serves here only to get one decimal; its last two characters are dropped
        // below. A negative figure would show as 0.0.
        const std::string rate = seconds_text(r.landing->descent_rate);
        const std::string distance = seconds_text(r.landing->distance);
        // The figures without the seconds' " S".
        lines.push_back({{"POUSO " + std::string(landing_word(r.landing->grade)), kTextColour},
                         {"  DESCIDA " + rate.substr(0, rate.size() - 2) + "/S  A " +
                              distance.substr(0, distance.size() - 2) + " DO MARCADOR",
                          kTextColour}});
    }
    // The legs side by side: "1 12.5 S -0.4", the difference in seconds too.
    constexpr std::size_t kCell = 16;
    // The last cell needs no space after it, hence the + 1: 51 columns give 52 / 17 = 3 cells,
    // which take 3 * 16 + 2 = 50 characters.
    const std::size_t per_line = std::max<std::size_t>(1, (columns + 1) / (kCell + 1));
    PanelLine row;
    std::size_t in_row = 0;
    for (std::size_t i = 0; i < r.legs.size(); ++i) {
        if (in_row > 0) row.push_back({" ", kTextColour});
        TextLine number;
        number << i + 1;
        std::string cell = std::string(number.view()) + " " + seconds_text(r.legs[i]);
        std::size_t used = cell.size();
        row.push_back({cell, kTextColour});
        // The differences may be fewer than the legs, or empty for some of them; those cells show
        // the time alone.
        if (i < r.leg_differences.size() && r.leg_differences[i]) {
            TextRun d = difference_run(*r.leg_differences[i]);
            d.text = " " + d.text.substr(0, d.text.size() - 2);
            used += d.text.size();
            row.push_back(std::move(d));
        }
        // The count goes up here whichever way the test turns out, so it already includes this
        // cell.
        const bool row_ends = ++in_row == per_line || i + 1 == r.legs.size();
        // Pads "1 12.5 S -0.4", 13 characters, with 3 spaces so the next cell lines up. A longer
        // cell is not cut.
        if (!row_ends && used < kCell) row.push_back({std::string(kCell - used, ' '), kTextColour});
        if (row_ends) {
            lines.push_back(std::move(row));
            row.clear();
            in_row = 0;
        }
    }
    return lines;
}

// `index` counts from 0: index 2 of 7 reads "CURSO 3/7".
std::vector<PanelLine> course_lines(std::size_t index, std::size_t count, std::string_view title, float length,
                                    std::string_view keys) {
    TextLine first;
    first << "CURSO " << index + 1 << "/" << count << "  ";
    TextLine second;
    second << "EXTENSAO " << saturating_cast<std::uint64_t>(std::round(std::max(length, 0.0f))) << "  ";
    return {{{std::string(first.view()), kTextColour}, {std::string(title), kCourseTitleColour}},
            {{std::string(second.view()), kTextColour}, {std::string(keys) + ": TROCAR", kTextColour}}};
}

std::size_t below_panel_columns(std::uint32_t text_scale) {
    (void)text_scale;
    // The screen panel is 440s wide: 14s of margin each side, 8s a character.
    return (440 - 28) / 8;
}

void draw_below_screen_panel(Framebuffer& framebuffer, std::uint32_t text_scale, std::span<const PanelLine> lines) {
    const PanelLayout p = PanelLayout::of(framebuffer.width, framebuffer.height, text_scale);
    const std::uint64_t s = std::max<std::uint32_t>(text_scale, 1);
    draw_panel_at(framebuffer, text_scale, lines, p.left, p.top + p.height + 4 * s, p.width);
}

void draw_note_above(Framebuffer& framebuffer, std::uint32_t text_scale, std::span<const PanelLine> lines,
                     std::uint64_t bottom) {
    const std::uint64_t s = std::max<std::uint32_t>(text_scale, 1);
    std::size_t columns = 0;
    for (const PanelLine& line : lines) columns = std::max(columns, line_length(line));
    const std::uint64_t width = 28 * s + 8 * s * columns;
    // Must match the height draw_panel_at works out, or the bottom edge misses `bottom`. Two lines
    // at scale 1 take 38 rows, so a bottom of 200 puts the top at 162.
    const std::uint64_t height = 14 * s + 12 * s * lines.size();
    const std::uint64_t left = framebuffer.width > width ? (framebuffer.width - width) / 2 : 0;
    const std::uint64_t top = bottom > height ? bottom - height : 0;
    draw_panel_at(framebuffer, text_scale, lines, left, top, width);
}

}  // namespace vh
