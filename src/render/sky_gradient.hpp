#pragma once

#include <array>
#include <cstdint>

namespace vh {

// The sky: row r gets blend(top, horizon, t) with t the whole part of
// 256 * min(1, r / max(horizon, 1)). The weight never decreases down the
// frame, so the gradient is a staircase of at most 257 steps; it is kept as
// the first row of each step, which makes a row's colour a lookup without
// any per-row division and keeps the whole thing a few kilobytes whatever
// the frame's height.
class SkyGradient {
public:
    SkyGradient(float horizon, std::uint32_t frame_height);

    // The weight of row r, computed directly.
    static std::uint32_t weight(float horizon, std::uint32_t row);

    std::uint32_t colour(std::uint32_t row) const { return colour_[step_of(row)]; }

    // Walks the rows downwards from a starting row; each `next` moves one
    // row down and costs one comparison.
    class Cursor {
    public:
        Cursor(const SkyGradient& sky, std::uint32_t row)
            : sky_(&sky), row_(row), step_(sky.step_of(row)) {}
        std::uint32_t colour() const { return sky_->colour_[step_]; }
        void next() {
            ++row_;
            while (sky_->first_row_[step_ + 1] <= row_) ++step_;
        }

    private:
        const SkyGradient* sky_;
        std::uint32_t row_;
        std::uint32_t step_;
    };

private:
    static constexpr std::uint32_t kSteps = 257;  // weights 0 to 256
    std::uint32_t step_of(std::uint32_t row) const;

    // first_row_[t]: the first row whose weight is at least t (the frame's
    // height when there is none); one more entry that no row reaches.
    std::array<std::uint64_t, kSteps + 1> first_row_{};
    std::array<std::uint32_t, kSteps> colour_{};
};

}  // namespace vh
