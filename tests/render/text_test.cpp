#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framebuffer.hpp"
#include "render/font.hpp"
#include "render/text.hpp"
#include "render_fixtures.hpp"

namespace vh::test {
namespace {

constexpr std::uint32_t kInk = 0xE7FFE5;

Framebuffer paper(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), kPaper);
    return fb;
}

// Whether pixel (x, y) of a glyph drawn at (left, top) with scale s is set.
bool glyph_pixel(const Glyph& g, std::uint32_t left, std::uint32_t top, std::uint32_t s, std::uint32_t x,
                 std::uint32_t y) {
    if (x < left || y < top || x >= left + 8 * s || y >= top + 8 * s) return false;
    return (std::uint32_t{g[(y - top) / s]} >> ((x - left) / s)) & 1u;
}

// One character drawn alone at scale 1: its 8 x 8 cell.
std::vector<std::uint32_t> drawn(char c) {
    Framebuffer fb = paper(8, 8);
    draw_text(fb, 0, 0, 1, std::string(1, c));
    return fb.pixels;
}

// The set's "A" (rows 0x0C, 0x1E, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x00, bit 0
// leftmost) as it comes out on screen. A font in the other bit order or
// upside down, or a table shifted by a code point, draws something else.
TEST(Font, DrawsTheLetterAOfTheSet) {
    const char* const rows[] = {"..##....", ".####...", "##..##..", "##..##..",
                                "######..", "##..##..", "##..##..", "........"};
    const auto a = drawn('A');
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(a[y * 8 + x], rows[y][x] == '#' ? kInk : kPaper) << x << "," << y;
        }
    }
}

// Code points 0 to 32 and 127 draw nothing and every other one below 128
// draws something; the characters of the HUD and the panels all look
// different, so no text loses a character or shows one as another.
TEST(Font, EveryCharacterDrawsItsOwnGlyph) {
    const std::vector<std::uint32_t> blank(64, kPaper);
    for (int c = 0; c < 128; ++c) {
        const bool printable = c > 32 && c < 127;
        EXPECT_EQ(drawn(static_cast<char>(c)) != blank, printable) << c;
    }
    const std::string used = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:/|-.";
    for (std::size_t i = 0; i < used.size(); ++i) {
        for (std::size_t j = i + 1; j < used.size(); ++j) {
            EXPECT_NE(drawn(used[i]), drawn(used[j])) << used[i] << used[j];
        }
    }
}

TEST(Text, GlyphBitsBecomeScaledBlocksLeftmostBitFirst) {
    for (const std::uint32_t s : {1u, 2u, 3u}) {
        Framebuffer fb = paper(40, 40);
        draw_text(fb, 0, 0, s, "A");
        for (std::uint32_t y = 0; y < 40; ++y) {
            for (std::uint32_t x = 0; x < 40; ++x) {
                ASSERT_EQ(fb.at(x, y), glyph_pixel(kFont['A'], 0, 0, s, x, y) ? kInk : kPaper)
                    << "scale " << s << " at " << x << "," << y;
            }
        }
    }
    // Row 0 of "A" is 0x0C: bits 2 and 3, so columns 2 and 3 at scale 1.
    Framebuffer fb = paper(8, 8);
    draw_text(fb, 0, 0, 1, "A");
    EXPECT_EQ(fb.at(1, 0), kPaper);
    EXPECT_EQ(fb.at(2, 0), kInk);
    EXPECT_EQ(fb.at(3, 0), kInk);
    EXPECT_EQ(fb.at(4, 0), kPaper);
}

TEST(Text, CharactersWithoutAGlyphStillTakeTheirCell) {
    // é (two bytes), a code point above the font, and a broken byte: each
    // leaves one empty cell before the next letter.
    for (const std::string text : {"\xC3\xA9" "A", "\xE2\x82\xAC" "A", "\xFF" "A"}) {
        Framebuffer fb = paper(60, 30);
        draw_text(fb, 5, 3, 2, text);
        for (std::uint32_t y = 0; y < 30; ++y) {
            for (std::uint32_t x = 0; x < 60; ++x) {
                ASSERT_EQ(fb.at(x, y), glyph_pixel(kFont['A'], 5 + 16, 3, 2, x, y) ? kInk : kPaper) << x << "," << y;
            }
        }
    }
}

TEST(Text, IsCutAtTheRightAndBottomEdgesWithoutWrapping) {
    // "AA" from column 10 of a 20-wide frame: the first glyph whole (its
    // last set column is 5), the second cut after column 19.
    Framebuffer fb = paper(20, 20);
    draw_text(fb, 10, 0, 1, "AAAAAAAA");
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 20; ++x) {
            const bool set = glyph_pixel(kFont['A'], 10, 0, 1, x, y) || glyph_pixel(kFont['A'], 18, 0, 1, x, y);
            ASSERT_EQ(fb.at(x, y), set ? kInk : kPaper) << x << "," << y;
        }
    }
    // Four rows from the bottom only the top four glyph rows show.
    Framebuffer low = paper(20, 20);
    draw_text(low, 0, 16, 1, "A");
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 20; ++x) {
            ASSERT_EQ(low.at(x, y), glyph_pixel(kFont['A'], 0, 16, 1, x, y) ? kInk : kPaper) << x << "," << y;
        }
    }
    EXPECT_EQ(low.at(0, 19), kInk);  // glyph row 3 (0x33) at the last frame row
}

TEST(Text, BlocksAreCutMidwayAtTheEdges) {
    // Scale 3 from (1, 1) in a 10 x 10 frame: glyph row 0 is 0x0C, bits 2
    // and 3, so columns 7 to 12 of rows 1 to 3, cut at column 9.
    Framebuffer fb = paper(10, 10);
    draw_text(fb, 1, 1, 3, "A");
    for (std::uint32_t y = 0; y < 10; ++y) {
        for (std::uint32_t x = 0; x < 10; ++x) {
            ASSERT_EQ(fb.at(x, y), glyph_pixel(kFont['A'], 1, 1, 3, x, y) ? kInk : kPaper) << x << "," << y;
        }
    }
    EXPECT_EQ(fb.at(9, 1), kInk);
}

TEST(Text, StartingOutsideTheFrameDrawsNothing) {
    Framebuffer fb = paper(16, 16);
    draw_text(fb, 16, 0, 1, "AAAA");
    draw_text(fb, 0, 16, 1, "AAAA");
    draw_text(fb, 4000000000u, 4000000000u, 4000000000u, "AAAA");
    draw_text(fb, 0, 0, 0, "AAAA");
    EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == kPaper; }));
}

}  // namespace
}  // namespace vh::test
