#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vh {

// An 8-bit palette picture: one index per pixel, row by row from the top,
// and 256 packed colours 0x00RRGGBB.
struct IndexedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint32_t, 256> palette{};

    bool operator==(const IndexedImage&) const = default;
};

}  // namespace vh
