#pragma once

#include <cstdint>

namespace vh {

// Frames per second, drawing time and presenting time, averaged over the
// frames of the last whole second: the figures change once a second, so
// they can be read.
class FrameStats {
public:
    // One frame: its start instant, the nanoseconds spent drawing it and
    // those spent putting it on the screen.
    void add(std::int64_t frame_start_ns, std::int64_t draw_ns, std::int64_t present_ns);

    float frames_per_second() const { return fps_; }
    float draw_ms() const { return draw_ms_; }
    float present_ms() const { return present_ms_; }

private:
    std::int64_t window_start_ns_ = 0;
    bool started_ = false;
    std::int64_t frames_ = 0;
    std::int64_t draw_ns_ = 0;
    std::int64_t present_ns_ = 0;
    float fps_ = 0.0f;
    float draw_ms_ = 0.0f;
    float present_ms_ = 0.0f;
};

}  // namespace vh
