/*
 * Turns a replay's state into pixels near the bottom of the frame. Each draw works out the bar's
 * rectangle afresh from the frame size and the scale, maps times to columns inside it and paints
 * back to front: bar, played part, event ticks, cursor, status text. Nothing is kept between
 * draws.
 */
#include "render/replay_bar.hpp"

#include <algorithm>
#include <cmath>

#include "render/overlay.hpp"
#include "render/text.hpp"

namespace vh {
namespace {

// Right and bottom are exclusive and cut to the frame; a left or top at or beyond them leaves the
// loops empty.
void fill(Framebuffer& fb, std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom,
          std::uint32_t colour) {
    right = std::min(right, fb.width);
    bottom = std::min(bottom, fb.height);
    for (std::uint32_t y = top; y < bottom; ++y)
        for (std::uint32_t x = left; x < right; ++x) fb.pixels[std::size_t{y} * fb.width + x] = colour;
}

}  // namespace

TextLine replay_status_line(const ReplayBarState& state) {
    TextLine line;
    line << "REPETICAO  ";
    append_tenths(line, state.position);
    line << " / ";
    append_tenths(line, state.duration);
    line << " S  ";
    // A shift count must not be negative, so the sign picks the form: -3 gives 1/8, 1 gives 2.
    if (state.speed_exponent < 0) line << "1/" << (std::uint64_t{1} << -state.speed_exponent);
    else line << (std::uint64_t{1} << state.speed_exponent);
    line << "X";
    if (state.paused) line << "  PAUSADO";
    return line;
}

ReplayBarLayout ReplayBarLayout::of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t s) {
    ReplayBarLayout l;
    l.left = std::min(frame_width, 8 * s);
    // A frame too narrow gets right equal to left, so right - left cannot wrap. At s = 2, 640
    // columns give 16 to 624.
    l.right = frame_width > 16 * s ? frame_width - 8 * s : l.left;
    l.bottom = frame_height > 10 * s ? frame_height - 10 * s : 0;
    l.top = l.bottom > 4 * s ? l.bottom - 4 * s : 0;
    return l;
}

std::uint32_t ReplayBarLayout::column(float time, float duration) const {
    // A duration of zero or less puts the moment at the left end. From 16 to 624, time 15 of 60 is
    // 0.25 * 608 = 152, column 168.
    const float f = duration > 0.0f ? std::clamp(time / duration, 0.0f, 1.0f) : 0.0f;
    const auto span = static_cast<float>(right - left);
    return left + std::min(right - left, static_cast<std::uint32_t>(std::lround(f * span)));
}

void draw_replay_bar(Framebuffer& fb, std::uint32_t s, const ReplayBarState& state) {
    const ReplayBarLayout l = ReplayBarLayout::of(fb.width, fb.height, s);
    // The text starts 14s above the bar, so this room keeps the unsigned subtractions from l.top
    // below from wrapping.
    if (l.right <= l.left || l.top < 16 * s) return;
    const std::uint32_t cursor = l.column(state.position, state.duration);
    fill(fb, l.left, l.top, l.right, l.bottom, kReplayBarBack);
    fill(fb, l.left, l.top + s, cursor, l.bottom - s, kReplayBarPlayed);
    for (const ReplayEvent& e : state.events) {
        const std::uint32_t c = l.column(e.time, state.duration);
        const std::uint32_t colour = e.kind == ReplayEventKind::Confirmed  ? kReplayConfirmedTick
                                     : e.kind == ReplayEventKind::Completed ? kReplayCompletedTick
                                                                            : kReplayRestartTick;
        fill(fb, c >= s / 2 ? c - s / 2 : 0, l.top - 2 * s, c + (s + 1) / 2 + 1, l.bottom + 2 * s, colour);
    }
    fill(fb, cursor >= s ? cursor - s : 0, l.top - 3 * s, cursor + s, l.bottom + 3 * s, kReplayBarCursor);
    const TextLine line = replay_status_line(state);
    draw_text(fb, l.left, l.top - 14 * s, s, line.view());
}

}  // namespace vh
