#include "render/text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/utf8.hpp"
#include "render/font.hpp"
#include "render/pixel_fill.hpp"

namespace vh {
namespace {

// One glyph with its cell's top-left corner at (left, top), each pixel an
// s x s block, cut at the right and bottom edges. Adjacent set bits of a
// row are written as one span.
void draw_glyph(Framebuffer& fb, const Glyph& glyph, std::uint64_t left, std::uint64_t top, std::uint64_t s,
                std::uint32_t colour) {
    const std::uint64_t w = fb.width;
    const std::uint64_t h = fb.height;
    for (std::uint64_t r = 0; r < 8; ++r) {
        const std::uint64_t y0 = top + s * r;
        if (y0 >= h) return;
        const std::uint64_t y1 = std::min(y0 + s, h);
        std::uint32_t bits = glyph[r];
        std::uint64_t k = 0;
        while (bits != 0) {
            while ((bits & 1u) == 0) { bits >>= 1; ++k; }
            std::uint64_t run = 0;
            while ((bits & 1u) != 0) { bits >>= 1; ++run; }
            const std::uint64_t x0 = left + s * k;
            if (x0 >= w) break;  // later bits lie further right
            const std::uint64_t x1 = std::min(x0 + s * run, w);
            for (std::uint64_t y = y0; y < y1; ++y) fill_pixels(fb.pixels.data() + y * w + x0, x1 - x0, colour);
            k += run;
        }
    }
}

}  // namespace

void draw_text(Framebuffer& framebuffer, std::uint32_t x, std::uint32_t y, std::uint32_t scale,
               std::string_view text) {
    draw_text(framebuffer, x, y, scale, text, kTextColour);
}

void draw_text(Framebuffer& framebuffer, std::uint32_t x, std::uint32_t y, std::uint32_t scale,
               std::string_view text, std::uint32_t colour) {
    if (scale == 0 || y >= framebuffer.height) return;
    const std::uint64_t cell = std::uint64_t{8} * scale;
    std::uint64_t left = x;
    std::size_t pos = 0;
    // Characters whose cell starts past the right edge cannot show.
    while (pos < text.size() && left < framebuffer.width) {
        const char32_t c = next_code_point(text, pos);
        if (c < kFontGlyphs) draw_glyph(framebuffer, kFont[c], left, y, scale, colour);
        left += cell;
    }
}

}  // namespace vh
