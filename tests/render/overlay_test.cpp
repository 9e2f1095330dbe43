/*
 * Checks the text panels drawn over a frame: where they stand, which pixels they set, and what
 * their lines say. Layout expectations are worked out by hand from the scale and the number of
 * lines and columns, and the drawing test then probes single pixels at the corners such a layout
 * gives. The note tests follow the order a caller needs: get the columns a frame has room for, fit
 * the text to them, then lay out the panel from the fitted lines. The remaining tests compare
 * key-dependent texts and rounded numbers with exact strings.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // At scale 2 the outer margin is 16 pixels. Half of the 56 pixels of side padding puts the
    // text 28 in from the left, and the first text row starts 4 + 16 = 20 below the top.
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
    // The layout is rebuilt with the second line's length as its column count, so that line has to
    // stay the longest. A longer title would widen the centred panel and move the corners probed
    // below.
    const OverlayLayout o = OverlayLayout::of(1280, 720, 2, 2, kPauseLines[1].size(), OverlayPlace::Centre);
    EXPECT_EQ(fb.at(static_cast<std::uint32_t>(o.left), static_cast<std::uint32_t>(o.top)), 0x8CAE73u);
    EXPECT_EQ(fb.at(static_cast<std::uint32_t>(o.left), static_cast<std::uint32_t>(o.top + 4)), 0x152529u);
    EXPECT_EQ(fb.at(static_cast<std::uint32_t>(o.left - 1), static_cast<std::uint32_t>(o.top + 4)), 0u);
    EXPECT_EQ(fb.at(static_cast<std::uint32_t>(o.left + o.width - 1), static_cast<std::uint32_t>(o.top + o.height - 1)),
              0x152529u);
    // Left + width and top + height are exclusive: the last body pixel is one short of both, and
    // this one keeps the frame's initial 0.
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
    // The title bar's colour at the origin shows that a panel too large to centre starts at 0,
    // where an unsigned (frame - panel) / 2 would wrap to a huge offset.
    EXPECT_EQ(small.at(0, 0), 0x8CAE73u);
    EXPECT_EQ(small.at(99, 59), 0x152529u);
}

TEST(OverlayPanel, TheUsualKeysGiveTheFixedTexts) {
    EXPECT_TRUE(std::ranges::equal(pause_lines(KeyNames{}), kPauseLines));
    EXPECT_TRUE(std::ranges::equal(help_lines(KeyNames{}), kHelpLines));
    const KeyTexts texts;
    EXPECT_TRUE(std::ranges::equal(texts.pause(), kPauseLines));
    EXPECT_TRUE(std::ranges::equal(texts.help(), kHelpLines));
    EXPECT_EQ(texts.mute_hint(), "M: LIGAR OU DESLIGAR");

    // The new names differ in length from one another, so the spaces after them must shrink or
    // grow: "SETA ACIMA" takes 10 and "KP0 / SHIFT" 9, and both descriptions start at column 20.
    // The pause key appears in both the pause and the help text.
    KeyNames rebound;
    rebound.pause = "TAB";
    rebound.help = "BACKSPACE";
    rebound.forward = "SETA ACIMA";
    rebound.climb = "KP0";
    rebound.screenshot = "F5";
    EXPECT_EQ(pause_lines(rebound)[1], "TAB: CONTINUAR O VOO");
    const std::vector<std::string> help = help_lines(rebound);
    ASSERT_EQ(help.size(), kHelpLines.size());
    EXPECT_EQ(help[0], "AJUDA - CONTROLES          BACKSPACE: FECHAR");
    EXPECT_EQ(help[1], "SETA ACIMA          ACELERAR");
    EXPECT_EQ(help[4], "KP0 / SHIFT         SUBIR / DESCER");
    EXPECT_EQ(help[8], "R  REINICIAR        TAB  PAUSAR");
    EXPECT_EQ(help[11], "F5  CAPTURA DE TELA    ESC (SEGURAR)  SAIR");
}

TEST(OverlayNote, LinesAreWrappedAndPathsShortenedInTheMiddle) {
    const std::string path = "/home/ana/.local/share/varnholt3-mvp/screenshots/varnholt3-20260512-143015.png";
    const std::string reason = path + ": No space left on device";
    struct Case {
        const char* what;
        std::vector<std::string_view> lines;
        std::size_t columns;
        // A shortened word fills its line exactly: of 40 columns three are dots, and the other 37
        // split into 12 from the start and 25 from the end; of 30, 9 and 18. An overfull sixth
        // line gives up words to make room for its dots.
        std::vector<std::string> fitted;
    } cases[] = {
        {"fits", {"CAPTURA SALVA EM", "/tmp/a.png"}, 40, {"CAPTURA SALVA EM", "/tmp/a.png"}},
        {"a path keeps its start and its file name's end",
         {"CAPTURA SALVA EM", path},
         40,
         {"CAPTURA SALVA EM", "/home/ana/.l...holt3-20260512-143015.png"}},
        {"a reason is wrapped at its spaces, a long word in it shortened",
         {"FALHA AO SALVAR A CAPTURA:", reason},
         30,
         {"FALHA AO SALVAR A CAPTURA:", "/home/ana...260512-143015.png:", "No space left on device"}},
        {"characters the font lacks", {"/home/jo\xc3\xa3o/\x01.png"}, 40, {"/home/jo?o/?.png"}},
        {"cut after six lines",
         {"A B C D E F G H I J K L M N O P Q R S"},
         5,
         {"A B C", "D E F", "G H I", "J K L", "M N O", "P ..."}},
        {"no room at all", {"CAPTURA SALVA EM"}, 0, {"", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_note(c.lines, c.columns), c.fitted) << c.what;
}

TEST(OverlayNote, TheWholeNoteFitsTheFrameAtEverySize) {
    // The run of 120 letters alone is longer than the widest line tried, 94 columns at 800 x 450,
    // so the path must be shortened at every size.
    const std::string path = "/home/a-rather-long-user-name/.local/share/varnholt3-mvp/screenshots/" +
                             std::string(120, 'x') + "/varnholt3-20260512-143015-2.png";
    const std::string reason = path + ": " + std::string(30, 'y') + " permission denied by a policy of this system";
    const std::vector<std::string_view> note{"FALHA AO SALVAR A CAPTURA:", reason};
    struct Size {
        std::uint32_t width, height, scale;
    } sizes[] = {{1280, 720, 2}, {1920, 1080, 3}, {3840, 2160, 6}, {640, 360, 1}, {320, 180, 1}, {800, 450, 1}};
    for (const Size& size : sizes) {
        const std::size_t columns = overlay_columns(size.width, size.scale, OverlayPlace::BottomLeft);
        const std::vector<std::string> lines = fit_note(note, columns);
        std::size_t longest = 0;
        for (const std::string& line : lines) longest = std::max(longest, line.size());
        const OverlayLayout o =
            OverlayLayout::of(size.width, size.height, size.scale, lines.size(), longest, OverlayPlace::BottomLeft);
        // The margin is added on the left side of the comparison because the values are unsigned,
        // and a subtraction could wrap.
        EXPECT_LE(o.left + o.width + 8 * size.scale, size.width) << size.width;
        EXPECT_GE(o.top, 8u * size.scale) << size.width;
        EXPECT_GE(lines.size(), 3u) << size.width;
        // The file name's end is still there.
        EXPECT_NE(std::ranges::find_if(lines, [](const std::string& l) { return l.find("5-2.png:") != l.npos; }),
                  lines.end())
            << size.width;
    }
    // At 1280 x 720 a line of the note holds 74 characters.
    EXPECT_EQ(overlay_columns(1280, 2, OverlayPlace::BottomLeft), 74u);
    // (1280 - 56) / 16 = 76.5 gives 76 whole characters; the bottom-left place also loses a
    // 16-pixel margin on both sides, leaving 74.
    EXPECT_EQ(overlay_columns(1280, 2, OverlayPlace::Centre), 76u);
    // Margins and padding need 16 + 28 = 44 pixels, more than the 20 there are, so the count must
    // stop at 0.
    EXPECT_EQ(overlay_columns(20, 1, OverlayPlace::BottomLeft), 0u);
}

// A half rounds up (4.25 to 4.3), rounding carries into the whole part (59.96 to 60.0), and
// negative values show as 0.0.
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
