#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vh {

// The picture every view is drawn into: width x height pixels 0x00RRGGBB,
// row by row from the top. Allocated once at start-up, redrawn every frame.
struct Framebuffer {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;

    Framebuffer() = default;
    Framebuffer(std::uint32_t w, std::uint32_t h)
        : width(w), height(h), pixels(std::size_t{w} * h, 0u) {}

    std::uint32_t& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t{y} * width + x]; }
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

}  // namespace vh
