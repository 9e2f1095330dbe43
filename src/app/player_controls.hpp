#pragma once

#include <cstdint>

#include "app/frame_stats.hpp"
#include "app/window.hpp"
#include "core/framebuffer.hpp"

namespace vh {

// The player's conveniences around the flight: pause, the help panel and
// the frame statistics. Each is switched by a key of its own, so a flight
// that never touches those keys looks and behaves as without them.
class PlayerControls {
public:
    // Reads this frame's keys and focus. `flight_screen`: the flight is
    // shown (neither the briefing nor the completion screen).
    void read_input(const FrameWindow& window, bool flight_screen);

    // The flight, the training, the flight clock and the rotor stand still.
    bool paused() const { return paused_; }
    // A restart leaves the pause.
    void resume() { paused_ = false; }
    bool help_shown() const { return help_; }
    bool stats_shown() const { return stats_; }

    // Alt held: Enter switches the fullscreen instead of acting as Enter.
    static bool alt_down(const FrameWindow& window);

    FrameStats& stats() { return frame_stats_; }

    // The pause panel, the statistics and the help, over the finished frame.
    void draw_overlays(Framebuffer& framebuffer, std::uint32_t text_scale) const;

private:
    bool paused_ = false;
    bool help_ = false;
    bool stats_ = false;
    FrameStats frame_stats_;
};

}  // namespace vh
