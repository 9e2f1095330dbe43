#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace vh {

// A height byte b stands for b * 60/255 world units.
inline constexpr float kHeightScale = 0.23529412f;

struct TerrainSample {
    float height;          // world units, 0 to 60
    std::uint32_t colour;  // 0x00RRGGBB
};

// The world: a colour layer and a height layer of equal size that repeat
// endlessly in both directions. One pixel is one world unit.
class Terrain {
public:
    // Reads C1M3_C.PCX (colour) and C1M3_D.PCX (height) from the archive.
    // Errors read "<archive_path>: <message>".
    static TextResult<Terrain> load(const std::string& archive_path);

    // Builds a terrain from its layers (width x height bytes each, row by
    // row). Used by the loader and by tests.
    Terrain(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> heights,
            std::vector<std::uint8_t> colours, const std::array<std::uint32_t, 256>& palette);

    // Height and colour under world position (x, z): x picks the column, z
    // the row, both wrapped; NaN counts as 0.
    TerrainSample sample(float x, float z) const;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::vector<std::uint8_t>& heights() const { return heights_; }
    const std::vector<std::uint8_t>& colours() const { return colours_; }
    const std::array<std::uint32_t, 256>& palette() const { return palette_; }

    // Both layers in one: cell i holds its height byte in bits 0-7 and its
    // colour index in bits 8-15, so that the renderer gets both with one
    // read from one cache line.
    const std::vector<std::uint16_t>& cells() const { return cells_; }

    // A fingerprint of the two layers and the palette: the same terrain
    // gives the same value whatever archive it came from.
    std::uint64_t digest() const;

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> heights_;
    std::vector<std::uint8_t> colours_;
    std::vector<std::uint16_t> cells_;
    std::array<std::uint32_t, 256> palette_;
};

}  // namespace vh
