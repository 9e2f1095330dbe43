#pragma once

#include <cstdint>
#include <span>

#include "core/framebuffer.hpp"
#include "render/text_line.hpp"
#include "training/flight_replay.hpp"

namespace vh {

// Colours of the replay's time bar.
inline constexpr std::uint32_t kReplayBarBack = 0x152529;
inline constexpr std::uint32_t kReplayBarPlayed = 0x8CAE73;
inline constexpr std::uint32_t kReplayBarCursor = 0xE7FFE5;
inline constexpr std::uint32_t kReplayConfirmedTick = 0xC6FF84;
inline constexpr std::uint32_t kReplayCompletedTick = 0xFFD800;
inline constexpr std::uint32_t kReplayRestartTick = 0xFF3030;

// Where the replay stands, for its bar.
struct ReplayBarState {
    float duration = 0;
    float position = 0;
    // The replay's speed as the exponent of two: -3 (1/8) to 3 (8 times).
    int speed_exponent = 0;
    bool paused = false;
    std::span<const ReplayEvent> events;
};

// The line over the bar: "REPETICAO  12.3 / 45.6 S  2X", and "  PAUSADO".
TextLine replay_status_line(const ReplayBarState& state);

// The rows and columns of the bar at scale s in a frame: 4s rows high,
// 10s above the bottom, 8s in from either side.
struct ReplayBarLayout {
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
    static ReplayBarLayout of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale);
    // The column of a moment of the replay.
    std::uint32_t column(float time, float duration) const;
};

// The time bar along the bottom of the frame: the part played in the
// panels' green, a tick for every event (confirmations in the marker's
// colour, completions in gold, restarts in red), the cursor where the
// replay stands, and the status line over it.
void draw_replay_bar(Framebuffer& framebuffer, std::uint32_t text_scale, const ReplayBarState& state);

}  // namespace vh
