/*
 * Sums frame counts and times over a window of at least one second and turns them into averages
 * when a later frame starts; until then the getters keep the previous figures, zero at first.
 */
#include "app/frame_stats.hpp"

namespace vh {

void FrameStats::add(std::int64_t frame_start_ns, std::int64_t draw_ns, std::int64_t present_ns) {
    if (!started_) {
        started_ = true;
        window_start_ns_ = frame_start_ns;
    }
    const std::int64_t elapsed = frame_start_ns - window_start_ns_;
    if (elapsed >= 1'000'000'000 && frames_ > 0) {
        // The frames started in [window start, this frame's start).
        fps_ = static_cast<float>(static_cast<double>(frames_) * 1e9 / static_cast<double>(elapsed));
        draw_ms_ = static_cast<float>(static_cast<double>(draw_ns_) / 1e6 / static_cast<double>(frames_));
        present_ms_ = static_cast<float>(static_cast<double>(present_ns_) / 1e6 / static_cast<double>(frames_));
        window_start_ns_ = frame_start_ns;
        frames_ = 0;
        draw_ns_ = 0;
        present_ns_ = 0;
    }
    // The frame that closes a window is counted in the next one.
    ++frames_;
    draw_ns_ += draw_ns;
    present_ns_ += present_ns;
}

}  // namespace vh
