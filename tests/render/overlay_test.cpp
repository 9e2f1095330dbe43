#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "core/framebuffer.hpp"
#include "render/overlay.hpp"

namespace vh {
namespace {

TEST(OverlayPanel, PlacesAt1280x720) {
    struct Case {
        OverlayPlace place;
        std::uint64_t left, top;
    } cases[] = {
        // 2 lines of 18 columns at s = 2: 28*2 + 8*2*18 = 344 wide, 2*2 + 8*2 + 24*2 + 4*2 = 76 high.
        {OverlayPlace::Centre, (1280 - 344) / 2, (720 - 76) / 2},
        {OverlayPlace::TopRight, 1280 - 344 - 16, 16},
        {OverlayPlace::BottomLeft, 16, 720 - 76 - 16},
    };
    for (const Case& c : cases) {
        const OverlayLayout o = OverlayLayout::of(1280, 720, 2, 2, 18, c.place);
        EXPECT_EQ(o.width, 344u);
        EXPECT_EQ(o.height, 76u);
        EXPECT_EQ(o.left, c.left);
        EXPECT_EQ(o.top, c.top);
        EXPECT_EQ(o.text_left, c.left + 28);
        EXPECT_EQ(o.first_text_top, c.top + 20);
        EXPECT_EQ(o.line_pitch, 24u);
    }
}

TEST(OverlayPanel, DrawsTitleBarBodyAndTextAndIsCutAtTheEdges) {
    Framebuffer fb(1280, 720);
    draw_overlay_panel(fb, 2, kPauseLines, OverlayPlace::Centre);
    const OverlayLayout o = OverlayLayout::of(1280, 720, 2, 2, kPauseLines[1].size(), OverlayPlace::Centre);
    EXPECT_EQ(fb.at(static_cast<std::uint32_t>(o.left), static_cast<std::uint32_t>(o.top)), 0x8CAE73u);
    EXPECT_EQ(fb.at(static_cast<std::uint32_t>(o.left), static_cast<std::uint32_t>(o.top + 4)), 0x152529u);
    EXPECT_EQ(fb.at(static_cast<std::uint32_t>(o.left - 1), static_cast<std::uint32_t>(o.top + 4)), 0u);
    EXPECT_EQ(fb.at(static_cast<std::uint32_t>(o.left + o.width - 1), static_cast<std::uint32_t>(o.top + o.height - 1)),
              0x152529u);
    EXPECT_EQ(fb.at(static_cast<std::uint32_t>(o.left + o.width), static_cast<std::uint32_t>(o.top + o.height)), 0u);
    // "P" of "PAUSADO" sets text pixels in its first cell.
    std::size_t text = 0;
    for (std::uint64_t y = o.first_text_top; y < o.first_text_top + 16; ++y)
        for (std::uint64_t x = o.text_left; x < o.text_left + 16; ++x)
            text += fb.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) == 0xE7FFE5u;
    EXPECT_GT(text, 0u);

    // The help panel on a frame smaller than itself is cut, not wrapped.
    Framebuffer small(100, 60);
    draw_overlay_panel(small, 2, kHelpLines, OverlayPlace::Centre);
    EXPECT_EQ(small.at(0, 0), 0x8CAE73u);
    EXPECT_EQ(small.at(99, 59), 0x152529u);
}

TEST(OverlayPanel, TenthsAreRounded) {
    struct Case {
        float value;
        std::string_view text;
    } cases[] = {{0.0f, "0.0"}, {4.25f, "4.3"}, {59.96f, "60.0"}, {16.7f, "16.7"}, {-3.0f, "0.0"}};
    for (const Case& c : cases) {
        TextLine line;
        append_tenths(line, c.value);
        EXPECT_EQ(line.view(), c.text) << c.value;
    }
}

}  // namespace
}  // namespace vh
