#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vh {

// A picture with see-through parts, for files outside the flight (the
// program's icon): width x height pixels 0xAARRGGBB, row by row from the
// top, alpha not premultiplied (0 is fully see-through).
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;

    RgbaImage() = default;
    RgbaImage(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h, 0u) {}

    std::uint32_t& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t{y} * width + x]; }
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

}  // namespace vh
