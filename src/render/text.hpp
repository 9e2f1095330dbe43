#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/framebuffer.hpp"

namespace vh {

// Writes UTF-8 `text` with the 8x8 font scaled by `scale`, its first cell's
// top-left corner at (x, y), clipped at the right and bottom edges.
void draw_text(Framebuffer& framebuffer, std::uint32_t x, std::uint32_t y, std::uint32_t scale,
               std::string_view text);

// The same in another colour than the HUD's (0xE7FFE5), for the few texts
// whose colour says something: a time gained green, a time lost red.
void draw_text(Framebuffer& framebuffer, std::uint32_t x, std::uint32_t y, std::uint32_t scale,
               std::string_view text, std::uint32_t colour);

inline constexpr std::uint32_t kTextColour = 0xE7FFE5;

// Text positions are multiples of the scale; one that does not fit in 32
// bits is off any frame, and stays off it.
inline std::uint32_t text_position(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace vh
