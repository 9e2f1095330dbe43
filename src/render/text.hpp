#pragma once

#include <cstdint>
#include <string_view>

#include "terrain/framebuffer.hpp"

namespace vh {

// Writes UTF-8 `text` with the 8x8 font scaled by `scale`, its first cell's
// top-left corner at (x, y), clipped at the right and bottom edges.
void draw_text(Framebuffer& framebuffer, std::uint32_t x, std::uint32_t y, std::uint32_t scale,
               std::string_view text);

}  // namespace vh
