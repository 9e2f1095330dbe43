/*
 * Checks the HUD's text lines, the hints built from key names, and the briefing and completion
 * panel. Strings are tested first through the functions that make them; the drawn HUD is then
 * compared with a frame made by calling draw_text at fixed positions. Positions are given in cells
 * and multiplied by the scale, so the same layout has to hold at each size. The panel is tested by
 * sampling pixels on and just outside its borders.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framebuffer.hpp"
#include "render/hud.hpp"
#include "render/panel.hpp"
#include "render/text.hpp"
#include "render_fixtures.hpp"

namespace vh::test {
namespace {

// Only the offset matters to the distance shown: (3, 4) gives 5. Height and speed keep their
// defaults, which the gauges print as 000 and 00.
FlightState at_distance(float dx, float dz, bool completed = false) {
    FlightState f;
    f.x = 100;
    f.z = 200;
    f.target_x = 100 + dx;
    f.target_z = 200 + dz;
    f.completed = completed;
    return f;
}

TEST(Hud, StatusAndObjectiveLinesFollowTheTraining) {
    struct Case {
        TrainingProgress progress;
        bool completed;
        const char* status;
        const char* objective;
    };
    // Progress holds the number of waypoints, the current objective counted from 0, and whether a
    // landing follows. The total is the waypoints plus one for a landing, so {3, 1, true} reads
    // 2/4 and {12, 10, false} reads 11/12.
    const Case cases[] = {
        // Three waypoints and a landing: four objectives.
        {{3, 0, true}, false, "PONTO 1/4  DIST 005", "DECOLE E PASSE PELO PRIMEIRO MARCADOR"},
        {{3, 1, true}, false, "PONTO 2/4  DIST 005", "SIGA ATE O PROXIMO MARCADOR"},
        {{3, 2, true}, false, "PONTO 3/4  DIST 005", "PASSE PELO ULTIMO MARCADOR"},
        {{3, 3, true}, false, "POUSO  DIST 005", "FREIE E POUSE JUNTO AO MARCADOR"},
        {{3, 4, true}, true, "TREINAMENTO CONCLUIDO  4/4", "TREINAMENTO CONCLUIDO"},
        // Without a landing the last waypoint ends it.
        {{3, 2, false}, false, "PONTO 3/3  DIST 005", "PASSE PELO ULTIMO MARCADOR"},
        {{3, 3, false}, true, "TREINAMENTO CONCLUIDO  3/3", "TREINAMENTO CONCLUIDO"},
        // A single waypoint: the first-marker text wins over the last-marker one.
        {{1, 0, false}, false, "PONTO 1/1  DIST 005", "DECOLE E PASSE PELO PRIMEIRO MARCADOR"},
        {{1, 1, false}, true, "TREINAMENTO CONCLUIDO  1/1", "TREINAMENTO CONCLUIDO"},
        {{1, 1, true}, false, "POUSO  DIST 005", "FREIE E POUSE JUNTO AO MARCADOR"},
        {{12, 10, false}, false, "PONTO 11/12  DIST 005", "SIGA ATE O PROXIMO MARCADOR"},
    };
    for (const Case& c : cases) {
        const FlightState flight = at_distance(3, 4, c.completed);
        EXPECT_EQ(hud_status_line(flight, c.progress).view(), c.status) << c.status;
        EXPECT_EQ(hud_objective_line(c.progress).view(), c.objective) << c.status;
    }
}

TEST(Hud, NumbersAreRoundedAndZeroFilled) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        std::uint32_t digits;
        const char* text;
    };
    // The digits are a minimum width, so 999.7 grows to 1000, and a minus sign is not counted in
    // it: -3.2 gives -003. Halves round away from zero, NaN prints as zeros, and 1e30 is held at
    // the largest 64-bit signed integer, because converting it directly would be undefined.
    const Case cases[] = {
        {7.4f, 3, "007"},   {123.6f, 3, "124"}, {5.7f, 3, "006"},  {4.2f, 3, "004"},   {999.7f, 3, "1000"},
        {0.0f, 2, "00"},    {9.6f, 2, "10"},    {45.0f, 2, "45"},  {0.5f, 3, "001"},   {123456.0f, 3, "123456"},
        {-3.2f, 3, "-003"}, {nan, 3, "000"},    {1e30f, 2, "9223372036854775807"},
    };
    for (const Case& c : cases) EXPECT_EQ(padded_number(c.value, c.digits).view(), c.text) << c.value;
}

// ALT comes from the absolute height y, not from altitude, and a speed of 23.5 rounds up to 24.
// The distance is straight across the ground: (-600, 800) gives 1000.
TEST(Hud, GaugesAndDistanceUseTheFlightValues) {
    FlightState flight = at_distance(0.0f, 5.7f);
    flight.y = 37.4f;
    flight.speed = 0.0f;
    EXPECT_EQ(hud_gauges_line(flight).view(), "ALT 037  VEL 00");
    flight.speed = 23.5f;
    flight.y = 1234.0f;
    EXPECT_EQ(hud_gauges_line(flight).view(), "ALT 1234  VEL 24");
    EXPECT_EQ(hud_status_line(at_distance(4.2f, 0.0f), {2, 0, false}).view(), "PONTO 1/2  DIST 004");
    EXPECT_EQ(hud_status_line(at_distance(-600.0f, 800.0f), {2, 0, false}).view(), "PONTO 1/2  DIST 1000");
}

TEST(Hud, FiveLinesTwelveCellRowsApart) {
    const FlightState flight = at_distance(30, 40);
    const TrainingProgress progress{4, 1, true};
    for (const std::uint32_t s : {1u, 2u}) {
        Framebuffer hud(640 * s, 80 * s), expected(640 * s, 80 * s);
        std::fill(hud.pixels.begin(), hud.pixels.end(), kPaper);
        // Copied after the fill, so both frames start from the same background and only the text
        // can differ.
        expected.pixels = hud.pixels;
        draw_hud(hud, s, flight, progress);
        draw_text(expected, 8 * s, 8 * s, s, "PONTO 2/5  DIST 050");
        draw_text(expected, 8 * s, 20 * s, s, "SIGA ATE O PROXIMO MARCADOR");
        draw_text(expected, 8 * s, 32 * s, s, "ALT 000  VEL 00");
        draw_text(expected, 8 * s, 44 * s, s, "ESPACO SUBIR | SHIFT DESCER | WASD VOAR | V CAMERA | R REINICIAR");
        draw_text(expected, 8 * s, 56 * s, s, "IJKL OU BOTAO DIREITO: GIRAR CAMERA");
        EXPECT_TRUE(hud.pixels == expected.pixels) << "scale " << s;
    }
    // The moving map's corner position is tested against a longest HUD line of 64 characters, so a
    // longer line here could run under the map.
    EXPECT_EQ(kHudControlsLine.size(), 64u);
}

TEST(Hud, HintsNameTheKeysAndWrapWhenTheNamesAreLong) {
    EXPECT_TRUE(std::ranges::equal(hud_hint_lines(KeyNames{}), kHudHintLines));

    KeyNames letters;
    // While all four names in a group are single letters they are run together, in the order
    // forward, left, brake, right: ZQSD.
    letters.forward = "Z";
    letters.left = "Q";
    letters.orbit_up = "O";
    EXPECT_EQ(hud_hint_lines(letters),
              (std::vector<std::string>{"ESPACO SUBIR | SHIFT DESCER | ZQSD VOAR | V CAMERA | R REINICIAR",
                                        "OJKL OU BOTAO DIREITO: GIRAR CAMERA"}));

    KeyNames long_names;
    // A single longer name makes its group use slashes, as I/KP4/K/L shows. Lines break only
    // between hints: the first reaches 74 characters, and " | DEL REINICIAR" would make it 90, so
    // that hint moves to a line of its own.
    long_names.climb = "BACKSPACE";
    long_names.descend = "SHIFT DIR.";
    long_names.forward = "PGUP";
    long_names.left = "HOME";
    long_names.brake = "PGDN";
    long_names.right = "END";
    long_names.view = "INS";
    long_names.restart = "DEL";
    long_names.orbit_left = "KP4";
    const std::vector<std::string> lines = hud_hint_lines(long_names);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "BACKSPACE SUBIR | SHIFT DIR. DESCER | PGUP/HOME/PGDN/END VOAR | INS CAMERA",
                         "DEL REINICIAR",
                         "I/KP4/K/L OU BOTAO DIREITO: GIRAR CAMERA",
                     }));
    for (const std::string& line : lines) EXPECT_LE(line.size(), kHudColumns) << line;

    // The hints are drawn 12 cell rows apart under the gauges, as many as
    // there are.
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    Framebuffer hud(640, 100), expected(640, 100);
    // Leaving out the objective does not move the rest up: the gauges stay at row 32 and the first
    // two rows remain empty.
    draw_hud_without_objective(hud, 1, at_distance(3, 4), views);
    draw_text(expected, 8, 32, 1, "ALT 000  VEL 00");
    for (std::uint32_t i = 0; i < 3; ++i) draw_text(expected, 8, 44 + 12 * i, 1, lines[i]);
    EXPECT_TRUE(hud.pixels == expected.pixels);
}

TEST(Panel, GeometryAt1280x720) {
    // At scale 2 the panel is 880 wide and centred, (1280 - 880) / 2 = 200, and starts a third of
    // the way down, 720 / 3 = 240. The three text rows are 38 pixels apart, 19 at scale 1.
    const PanelLayout p = PanelLayout::of(1280, 720, 2);
    EXPECT_EQ(p.left, 200u);
    EXPECT_EQ(p.left + p.width - 1, 1079u);
    EXPECT_EQ(p.top, 240u);
    EXPECT_EQ(p.top + p.height - 1, 395u);
    EXPECT_EQ(p.top + p.title_rows - 1, 243u);
    EXPECT_EQ(p.text_left, 228u);
    EXPECT_EQ(p.text_top, (std::array<std::uint64_t, 3>{266, 304, 342}));

    Framebuffer fb(1280, 720);
    std::fill(fb.pixels.begin(), fb.pixels.end(), kPaper);
    draw_panel(fb, 2, {3, 0, true}, false);
    constexpr std::uint32_t title = 0x8CAE73, body = 0x152529, ink = 0xE7FFE5;
    EXPECT_EQ(fb.at(200, 240), title);
    EXPECT_EQ(fb.at(1079, 243), title);
    EXPECT_EQ(fb.at(200, 244), body);
    EXPECT_EQ(fb.at(1079, 395), body);
    // One pixel beyond each side: left, right, above and below. Together with the corners tested
    // above, this fixes the panel's extent exactly.
    for (const auto& [x, y] : {std::pair{199u, 300u}, {1080u, 300u}, {600u, 239u}, {600u, 396u}}) {
        EXPECT_EQ(fb.at(x, y), kPaper) << x << "," << y;
    }
    // "TREINAMENTO...": the T's top row (0x3F) is six pixels, twelve at
    // scale 2, from column 228 on rows 266 and 267.
    for (std::uint32_t x = 228; x < 240; ++x) EXPECT_EQ(fb.at(x, 266), ink) << x;
    EXPECT_EQ(fb.at(240, 266), body);
    EXPECT_EQ(fb.at(228, 265), body);
}

TEST(Panel, BriefingAndCompletionTexts) {
    const auto briefing = panel_lines({3, 0, true}, false);
    EXPECT_EQ(briefing[0].view(), "TREINAMENTO DE NAVEGACAO");
    EXPECT_EQ(briefing[1].view(), "4 OBJETIVOS  |  SIGA O MARCADOR");
    EXPECT_EQ(briefing[2].view(), "ENTER: INICIAR VOO");
    const auto done = panel_lines({3, 4, true}, true);
    EXPECT_EQ(done[0].view(), "MISSAO CONCLUIDA");
    EXPECT_EQ(done[1].view(), "4/4 OBJETIVOS CONFIRMADOS");
    EXPECT_EQ(done[2].view(), "ENTER: VOLTAR AO BRIEFING");

    // The panel's lines are the ones drawn.
    Framebuffer drawn(1280, 720), expected(1280, 720);
    draw_panel(drawn, 2, {3, 4, true}, true);
    // The layout depends only on frame size and scale, so the frames can differ only if the
    // progress or the completed flag reaches the drawing.
    draw_panel(expected, 2, {3, 0, true}, false);
    EXPECT_NE(drawn.pixels, expected.pixels);
}

TEST(Panel, TooLargeForTheFrameIsCut) {
    // 440 wide at scale 1 in a 300 x 100 frame: from column 0, rows 33 on,
    // cut at the right and the bottom.
    Framebuffer fb(300, 100);
    std::fill(fb.pixels.begin(), fb.pixels.end(), kPaper);
    // Centring would give (300 - 440) / 2 = -70. The left edge has to be held at 0 instead, as the
    // layout's unsigned numbers would wrap to a huge column.
    draw_panel(fb, 1, {3, 0, true}, false);
    EXPECT_EQ(fb.at(0, 33), 0x8CAE73u);
    EXPECT_EQ(fb.at(299, 99), 0x152529u);
    EXPECT_EQ(fb.at(299, 32), kPaper);
    // A new framebuffer is all zeros, which is how the untouched row 0 is recognised. At scale 50
    // the title bar alone is taller than the frame.
    Framebuffer tiny(4, 4);
    draw_panel(tiny, 50, {3, 0, true}, true);
    EXPECT_EQ(tiny.at(0, 0), 0u);  // the panel starts at row 4 / 3 = 1
    EXPECT_EQ(tiny.at(0, 1), 0x8CAE73u);
}

}  // namespace
}  // namespace vh::test
