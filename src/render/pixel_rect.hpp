#pragma once

#include <cstdint>

namespace vh {

// A rectangle of a frame's pixels: columns [left, right), rows [top, bottom).
//
// The view takes one as the part of the frame that the caller paints over
// with opaque pixels once the view is drawn (a screen panel): whatever the
// view would put there is never seen, so it may leave those pixels as they
// are. The empty default covers nothing.
struct PixelRect {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }

    // Whether columns [x0, x1) of rows [y0, y1), a range that is not empty,
    // all lie inside.
    bool holds(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const {
        return !empty() && left <= x0 && x1 <= right && top <= y0 && y1 <= bottom;
    }
};

}  // namespace vh
