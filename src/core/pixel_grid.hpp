#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vh {

// Width x height packed 32-bit pixels, row by row from the top. `Format`
// only tells pictures apart by what their pixels hold (see Framebuffer and
// RgbaImage); the storage and the access are the same for all of them.
template <class Format>
struct PixelGrid {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;

    PixelGrid() = default;
    PixelGrid(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h, 0u) {}

    std::uint32_t& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t{y} * width + x]; }
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

}  // namespace vh
