#pragma once

#include "core/framebuffer.hpp"
#include "render/camera.hpp"
#include "world/terrain.hpp"

namespace vh {

// Draws the sky gradient and the fogged terrain, writing every pixel of the
// framebuffer exactly once. The framebuffer is at least 32 x 32.
void draw_sky_and_terrain(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera);

// The vector instructions the terrain pass uses; every choice draws the same
// pixels. Baseline is what every processor of the platform has.
enum class TerrainSimd { Baseline, Avx2 };

// The widest choice this processor runs.
TerrainSimd best_terrain_simd();

// The pass with a given choice, which the processor must run.
void draw_sky_and_terrain(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera, TerrainSimd simd);

}  // namespace vh
