#pragma once

#include "render/camera.hpp"
#include "terrain/framebuffer.hpp"
#include "terrain/terrain.hpp"

namespace vh {

// Draws the sky gradient and the fogged terrain, writing every pixel of the
// framebuffer exactly once. The framebuffer is at least 32 x 32.
void draw_sky_and_terrain(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera);

}  // namespace vh
