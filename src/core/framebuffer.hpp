#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/pixel_grid.hpp"

namespace vh {

// The picture every view is drawn into: width x height pixels 0x00RRGGBB,
// row by row from the top. Allocated once at start-up, redrawn every frame.
//
// Beside the picture it keeps the drawing's working memory (the terrain
// pass's markers and the sky colour of every row), made and written
// together with the picture: a frame then neither allocates it nor pays for
// first touching its pages, which on a fresh stack cost more than drawing
// the terrain. The helicopter's depth buffer is kept the same way: made for
// a rectangle of an eighth of the picture (the chase view's helicopter
// covers 3-6 % of it), grown when a frame needs more, never shrunk.
struct Framebuffer : PixelGrid<struct OpaqueRgbPixels> {
    Framebuffer() = default;
    Framebuffer(std::uint32_t w, std::uint32_t h)
        : PixelGrid(w, h), scratch(scratch_pixels(h), 0u), depth(std::size_t{w} * h / 8, 0.0f) {}

    // The markers of a frame of this height: 64 columns of each row and of
    // one more, at most 64 x 2305 cells (taller frames work fewer columns
    // at a time).
    static std::size_t scratch_markers(std::uint32_t height) {
        return std::size_t{kScratchColumns} * (std::min<std::uint32_t>(height, kScratchRows) + 1);
    }

    // The working memory a frame of this height needs: the markers, then a
    // cell for every row.
    static std::size_t scratch_pixels(std::uint32_t height) { return scratch_markers(height) + height; }

    static constexpr std::uint32_t kScratchColumns = 64;
    static constexpr std::uint32_t kScratchRows = 2304;

    std::vector<std::uint32_t> scratch;
    // The tag of the markers the terrain pass wrote last (0: none yet).
    std::uint32_t scratch_tag = 0;
    std::vector<float> depth;
};

}  // namespace vh
