#pragma once

#include <array>
#include <cstdint>

namespace vh {

// The 8x8 bitmap font for code points 0 to 127: eight row bytes per glyph,
// row 0 at the top; in each row bit 0 is the leftmost pixel. Code points 0
// to 32 and 127 are blank.
using Glyph = std::array<std::uint8_t, 8>;
inline constexpr std::uint32_t kFontGlyphs = 128;
extern const std::array<Glyph, kFontGlyphs> kFont;

}  // namespace vh
