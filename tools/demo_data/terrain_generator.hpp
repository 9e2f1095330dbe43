#pragma once

#include <cstdint>

#include "core/indexed_image.hpp"

namespace vh::demo {

// The terrain is one square tile of this many pixels a side.
inline constexpr std::uint32_t kTerrainSize = 1024;

// Height bytes of open water; every land pixel lies above it.
inline constexpr std::uint8_t kWaterHeight = 0;

// Direction towards the sun whose light is baked into the colour layer
// (x, height, z); the slopes that face it are the bright ones.
inline constexpr float kSunX = -0.62f, kSunY = 0.58f, kSunZ = -0.53f;

// The two layers of the terrain: a colour picture with the look of an
// aerial photograph (lighting baked in, 256 colours) and the heights
// (byte h stands for h * 60 / 255 units). Both tile in both directions.
struct DemoTerrain {
    IndexedImage colour;
    IndexedImage height;
};

DemoTerrain generate_terrain();

}  // namespace vh::demo
