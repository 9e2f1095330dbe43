#pragma once

#include <cstdint>

namespace vh {

// Mixes colour c with colour k by weight t (0 keeps c, 256 gives k), each
// channel the whole part of (c * (256 - t) + k * t) / 256; bits 24-31 of the
// result are 0. Red and blue share one multiplication: each channel's sum
// stays below 2^16, so the two never carry into each other.
constexpr std::uint32_t blend(std::uint32_t c, std::uint32_t k, std::uint32_t t) {
    const std::uint32_t keep = 256 - t;
    const std::uint32_t red_blue = ((c & 0xFF00FFu) * keep + (k & 0xFF00FFu) * t) >> 8;
    const std::uint32_t green = ((c & 0x00FF00u) * keep + (k & 0x00FF00u) * t) >> 8;
    return (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
}

}  // namespace vh
