#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vh {

// A palette as LZP1 and PCX files store it: 256 colours, each as its red,
// green and blue byte.
inline constexpr std::size_t kRgbPaletteSize = 3 * 256;

// The packed colours 0x00RRGGBB of the kRgbPaletteSize bytes at `rgb`.
inline std::array<std::uint32_t, 256> read_rgb_palette(const std::uint8_t* rgb) {
    std::array<std::uint32_t, 256> palette;
    for (std::size_t k = 0; k < palette.size(); ++k)
        palette[k] = std::uint32_t{rgb[3 * k]} << 16 | std::uint32_t{rgb[3 * k + 1]} << 8 | rgb[3 * k + 2];
    return palette;
}

// Writes the kRgbPaletteSize bytes of `palette` at `rgb`.
inline void store_rgb_palette(std::uint8_t* rgb, const std::array<std::uint32_t, 256>& palette) {
    for (std::uint32_t c : palette) {
        *rgb++ = static_cast<std::uint8_t>(c >> 16);
        *rgb++ = static_cast<std::uint8_t>(c >> 8);
        *rgb++ = static_cast<std::uint8_t>(c);
    }
}

inline void append_rgb_palette(std::vector<std::uint8_t>& out, const std::array<std::uint32_t, 256>& palette) {
    const std::size_t at = out.size();
    out.resize(at + kRgbPaletteSize);
    store_rgb_palette(out.data() + at, palette);
}

}  // namespace vh
