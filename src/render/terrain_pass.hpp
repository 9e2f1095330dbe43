#pragma once

#include "core/framebuffer.hpp"
#include "render/camera.hpp"
#include "render/pixel_rect.hpp"
#include "world/terrain.hpp"

namespace vh {

// Draws the sky gradient and the fogged terrain, writing every pixel of the
// framebuffer exactly once, except that pixels in `covered` may be left
// unwritten (see PixelRect). The framebuffer is at least 32 x 32. Works at
// the vector width of simd_level(); every width draws the same pixels.
// Marches in the framebuffer's working memory (`scratch`), which it sizes
// on the first frame of a framebuffer made without it.
void draw_sky_and_terrain(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera,
                          const PixelRect& covered = {});

}  // namespace vh
