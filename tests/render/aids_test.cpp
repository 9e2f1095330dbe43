/*
 * Draws small synthetic scenes with the flight aids (ghost helicopter, heading cue, text panels,
 * moving map) and checks pixels, strings and layout numbers. Many tests fill a framebuffer with
 * kPaper, draw one aid over it and count or compare pixels, so that untouched pixels can be
 * recognised. Others draw one scene along two paths, or onto two different backgrounds, and ask
 * for equal frames. A scene is built in order: the terrain, a FlightState placed on it, then the
 * camera or TrainingState made from that flight, so a change to the pose has to come before those.
 * The random generators have fixed seeds, so each run sees the same models and hills.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/framebuffer.hpp"
#include "render/aid_panels.hpp"
#include "render/aids_frame.hpp"
#include "render/camera.hpp"
#include "render/ghost.hpp"
#include "render/heading_cue.hpp"
#include "render/hud.hpp"
#include "render/moving_map.hpp"
#include "render/panel.hpp"
#include "render/rasterizer.hpp"
#include "render/render_fixtures.hpp"
#include "render/view_constants.hpp"
#include "training/builtin_route.hpp"
#include "training/route.hpp"

namespace vh::aids_test {
namespace {

using test::kPaper;
constexpr float kPi = std::numbers::pi_v<float>;

// A pixel still equal to kPaper counts as not drawn, which works only while the aid under test
// does not paint in that very colour.
Framebuffer paper_frame(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    std::ranges::fill(fb.pixels, kPaper);
    return fb;
}

// Counts exact colour matches over all rows, in columns x0 up to but not including x1. The default
// x1 is clamped to the width and so means up to the right edge: on a 1280 wide frame, x0 = 1180
// alone looks at the last 100 columns.
std::size_t pixels_of(const Framebuffer& fb, std::uint32_t colour, std::uint32_t x0 = 0, std::uint32_t x1 = ~0u) {
    std::size_t n = 0;
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = x0; x < std::min(x1, fb.width); ++x) n += fb.at(x, y) == colour;
    return n;
}

// The route text is viewed as bytes for the parser. There is no fallback on a parse error: value()
// needs a parsed route.
TrainingRoute built_in_route() {
    return parse_training_route(
               std::span(reinterpret_cast<const std::uint8_t*>(kBuiltInRoute.data()), kBuiltInRoute.size()))
        .value();
}

// The altitude is above the ground while y is absolute, so y is worked out last, from the ground
// under the final x and z. A test that moves x or z afterwards keeps the old y, which fits only on
// flat terrain.
FlightState flying(const Terrain& terrain, float heading, float altitude = 10) {
    FlightState f = place_at_start(terrain);
    f.heading = heading;
    f.altitude = altitude;
    f.y = terrain.sample(f.x, f.z).height + f.altitude;
    return f;
}

TEST(Ghost, AtThePlayersPoseItIsDrawnWhereThePlayersHelicopterIs) {
    // The ghost's own placement of every vertex against the rasterizer's
    // chase projection of the same (lighter) model: the same pixels.
    // A model of random triangles, and one of closed boxes (whose backs the
    // ghost leaves out).
    std::mt19937_64 rng(28);
    const Terrain terrain = test::hilly_terrain(256, 256, rng);
    for (const AircraftModel& model : {test::random_model(rng, 80), test::boxes_model(rng)}) {
        GhostModel ghost(model);
        // Angles are in radians. The headings and yaws are spread around the circle and the pitch
        // runs from nearly level (0.03) to steep (0.55), so that an error in one rotation cannot
        // hide behind a zero.
        struct Case {
            float heading, yaw, pitch, rotor;
        } cases[] = {{0, 0, 0.16f, 0}, {1.1f, 6.08f, 0.3f, 0.7f}, {3.5f, 2.6f, 0.55f, 2.0f}, {5.9f, 4.0f, 0.03f, 4.4f}};
        for (const Case& c : cases) {
            const FlightState flight = flying(terrain, c.heading);
            const CameraOrbit orbit{c.yaw, c.pitch};
            const Camera camera = Camera::chase(360, terrain, flight, orbit);
            Framebuffer own = paper_frame(640, 360), ghosted = paper_frame(640, 360);
            // The reference is drawn with ghost.model(), the lightened copy, and not with the
            // original model: the colours are then equal and only the placement of vertices can
            // differ. The chase projection takes heights relative to the helicopter, hence the eye
            // height less flight.y.
            draw_aircraft(ghost.model(), own, camera.horizon, camera.focal, orbit.yaw, camera.eye_height - flight.y,
                          kChaseDistance, c.rotor);
            const auto on_frame = ghost.draw(ghosted, terrain, camera,
                                             {.time = 0, .x = flight.x, .z = flight.z, .altitude = flight.altitude,
                                              .heading = flight.heading},
                                             c.rotor);
            ASSERT_TRUE(on_frame) << c.heading;
            // The chase camera stands kChaseDistance from the player's helicopter, so a ghost at
            // the same pose has to report that depth.
            EXPECT_NEAR(on_frame->depth, kChaseDistance, 1e-3);
            std::size_t covered = 0, differing = 0;
            for (std::size_t i = 0; i < own.pixels.size(); ++i) {
                // Covered pixels are taken from the reference frame alone, while differing ones
                // are counted over the whole frame, so stray ghost pixels outside the helicopter
                // count too.
                covered += own.pixels[i] != kPaper;
                differing += own.pixels[i] != ghosted.pixels[i];
            }
            // Without this, two empty frames would agree and the comparison would prove nothing.
            EXPECT_GT(covered, 500u) << c.heading;
            // Only pixels on the edges of triangles may fall the other way.
            EXPECT_LT(differing, covered / 50) << c.heading;
        }
    }
}

// A ghost's palette is lightened entry by entry, except entry 0 when its value marks the texels
// left out: changing that value would make those texels visible. Materials without a texture have
// their plain colour lightened instead.
TEST(Ghost, LighterColoursAndTheTransparentEntryKept) {
    AircraftModel model;
    IndexedImage texture;
    texture.width = texture.height = 1;
    texture.pixels = {0};
    texture.palette.fill(0x204060);
    texture.palette[0] = 0x0000FF;  // texels of index 0 are left out
    model.materials = {{texture, 0, false}, {texture, 0, false}, {std::nullopt, 0x402010, false}};
    const GhostModel ghost(model);
    const auto& m = ghost.model().materials;
    EXPECT_EQ(m[0].texture->palette[0], 0x0000FFu);
    EXPECT_EQ(m[0].texture->palette[1], ghost_colour(0x204060));
    EXPECT_EQ(m[2].colour, ghost_colour(0x402010));
    // Each of the three 8-bit channels must rise strictly, even from 0, so scaling alone would not
    // do for black. A channel already at 0xFF could not pass, and none of these colours has one.
    for (const std::uint32_t c : {0x204060u, 0x402010u, 0u})
        for (int shift : {0, 8, 16}) EXPECT_GT((ghost_colour(c) >> shift) & 0xFF, (c >> shift) & 0xFF);
}

// The terrain wraps around, so the ghost has to be placed by the shortest way to the camera. With
// the player at x = 3, a ghost at x = 236 is 233 units to the right but only 23 to the left across
// the edge, and must appear on the left.
TEST(Ghost, PlacedWhereTheCameraSeesItOrNotAtAll) {
    std::mt19937_64 rng(5);
    const Terrain terrain = test::flat_terrain(256, 256, 40, 3);
    GhostModel ghost(test::random_model(rng, 40));
    FlightState flight = flying(terrain, 0);
    flight.x = 3;  // near the terrain's edge
    const Camera camera = Camera::chase(360, terrain, flight, CameraOrbit{0, 0.16f});
    struct Case {
        float x, z;
        bool drawn;
        int side;  // -1 left of the centre, 1 right, 0 about the centre
    } cases[] = {
        {3, flight.z + 40, true, 0},
        {33, flight.z + 60, true, 1},
        {256 - 20, flight.z + 60, true, -1},  // across the edge: to the left
        {3, flight.z - 60, false, 0},        // behind the camera
        {3, flight.z - 20 - 1, false, 0},    // at the camera
    };
    for (const Case& c : cases) {
        Framebuffer fb = paper_frame(640, 360);
        // Adding 256 before fmod keeps z within the terrain's 0 to 256 even when the case lies
        // behind a small flight.z: a z of -10 becomes 246.
        const auto on = ghost.draw(fb, terrain, camera, {.time = 0, .x = c.x, .z = std::fmod(c.z + 256, 256.0f),
                                                         .altitude = 10, .heading = 0}, 0);
        EXPECT_EQ(on.has_value(), c.drawn) << c.x << "," << c.z;
        if (!on) {
            // A ghost reported as not drawn must not have painted a single pixel.
            EXPECT_EQ(pixels_of(fb, kPaper), fb.pixels.size()) << c.x << "," << c.z;
            continue;
        }
        const float expected_side = c.side < 0 ? -1.0f : c.side > 0 ? 1.0f : 0.0f;
        const float offset = on->centre.x - 320;
        // Column 320 is the middle of the frame. A centred ghost may be off by less than 2 pixels;
        // otherwise the offset times the side must exceed 20, so an offset of -50 with side -1
        // gives 50 and passes.
        EXPECT_TRUE(expected_side == 0 ? std::fabs(offset) < 2 : offset * expected_side > 20) << c.x << " " << offset;
    }
}

TEST(HeadingCue, TheTurnToTheObjective) {
    // Heading 0 looks along +z and a positive turn is to the right, towards +x. The result is the
    // shorter way round: at heading 5.5 with the objective along +z, the raw difference of -5.5
    // becomes 2 pi - 5.5, about 0.78. Exactly behind is expected as -pi, and +pi would fail.
    struct Case {
        float heading, dx, dz, turn;
    } cases[] = {
        {0, 0, 50, 0},          {0, 50, 0, kPi / 2},  {0, -50, 0, -kPi / 2},
        {kPi / 2, 0, 50, -kPi / 2}, {kPi, 0, 50, -kPi}, {5.5f, 0, 50, 2 * kPi - 5.5f},
    };
    for (const Case& c : cases) {
        FlightState f;
        f.x = 100;
        f.z = 100;
        f.heading = c.heading;
        f.target_x = 100 + c.dx;
        f.target_z = 100 + c.dz;
        EXPECT_NEAR(turn_to_objective(f), c.turn, 1e-5) << c.heading << " " << c.dx << " " << c.dz;
    }
    // Distance and altitude are shown as whole numbers filled to three digits: 45.4 gives 045 and
    // 27.4 gives 027. AGL comes from altitude, as y is not set here.
    FlightState f;
    f.x = 10;
    f.target_x = 10;
    f.target_z = 45.4f;
    f.altitude = 27.4f;
    EXPECT_EQ(heading_cue_line(f), "DIST 045  AGL 027");
}

TEST(HeadingCue, ArrowAtTheBottomCentreAndAtTheEdgeOnTheSideToTurnWhenOutOfView) {
    const Terrain terrain = test::flat_terrain(256, 256, 40, 3);
    // The offsets are from the helicopter, which faces +z. The last case is almost straight behind
    // but slightly to the left, where the shorter turn, and so the edge arrow, is still to the
    // left.
    struct Case {
        float dx, dz;
        int edge;  // 0: none, -1: the left edge, 1: the right edge
    } cases[] = {{0, 60, 0}, {5, 100, 0}, {80, -30, 1}, {-80, -30, -1}, {-5, -60, -1}};
    for (const Case& c : cases) {
        FlightState flight = flying(terrain, 0);
        flight.target_x = flight.x + c.dx;
        flight.target_z = flight.z + c.dz;
        const Camera camera = Camera::cockpit(720, flight);
        EXPECT_EQ(objective_in_view(flight, camera, 1280, 720), c.edge == 0) << c.dx << "," << c.dz;
        Framebuffer fb = paper_frame(1280, 720);
        draw_heading_cue(fb, 2, flight, camera);
        const HeadingCueLayout cue = HeadingCueLayout::of(1280, 720, 2);
        // Samples one pixel on the dial's vertical axis, half a radius above its centre. The arrow
        // covers it only when it points nearly straight up: an offset of (5, 100) is a turn of
        // about 0.05, while (80, -30) is about 1.93.
        EXPECT_EQ(fb.at(640, static_cast<std::uint32_t>(cue.dial.y - cue.radius * 0.5f)) == kMarkerFillColour,
                  std::fabs(turn_to_objective(flight)) < 0.3f)
            << "the dial's arrow points up when the objective is ahead";
        // The edge arrow is looked for in the outer 100 columns on either side. When it is absent
        // up to 100 pixels of its colour are tolerated, and both sides are checked so that an
        // arrow on the wrong one fails.
        EXPECT_EQ(pixels_of(fb, kMarkerFillColour, 0, 100) > 100, c.edge < 0) << c.dx << "," << c.dz;
        EXPECT_EQ(pixels_of(fb, kMarkerFillColour, 1180) > 100, c.edge > 0) << c.dx << "," << c.dz;
        // The cue stays in the lower part of the frame, off the HUD.
        for (std::uint32_t y = 0; y < 400; ++y)
            for (std::uint32_t x = 100; x < 1180; ++x) ASSERT_EQ(fb.at(x, y), kPaper) << x << "," << y;
    }
    // Sized by the frame's height.
    EXPECT_FLOAT_EQ(HeadingCueLayout::of(3840, 2160, 6).radius, 3 * HeadingCueLayout::of(1280, 720, 2).radius);
    // Nothing once the training is completed.
    FlightState done = flying(terrain, 0);
    // The flag alone has to silence the cue, whatever target the flight still holds.
    done.completed = true;
    Framebuffer fb = paper_frame(640, 360);
    draw_heading_cue(fb, 1, done, Camera::cockpit(360, done));
    EXPECT_EQ(pixels_of(fb, kPaper), fb.pixels.size());
}

// Times are rounded to a tenth with halves going up, so 14.25 reads 14.3, and negative times are
// held at zero. A difference is coloured after rounding: 0.04 and -0.04 both come out as +0.0 in
// the neutral colour, so no "-0.0 S" appears.
TEST(AidPanels, TimesAndDifferences) {
    EXPECT_EQ(seconds_text(14.25f), "14.3 S");
    EXPECT_EQ(seconds_text(0), "0.0 S");
    EXPECT_EQ(seconds_text(-3), "0.0 S");
    EXPECT_EQ(difference_run(-1.2f), (TextRun{"-1.2 S", kGainColour}));
    EXPECT_EQ(difference_run(0.8f), (TextRun{"+0.8 S", kLossColour}));
    EXPECT_EQ(difference_run(0.04f), (TextRun{"+0.0 S", kTextColour}));
    EXPECT_EQ(difference_run(-0.04f), (TextRun{"+0.0 S", kTextColour}));

    EXPECT_EQ(confirmation_lines(2, false, 14.2f, -1.2f),
              (std::vector<PanelLine>{{{"PONTO 2 CONFIRMADO", kTextColour}},
                                      {{"14.2 S", kTextColour}, {"  ", kTextColour}, {"-1.2 S", kGainColour}}}));
    // For a landing the objective's number (4) is not shown. Without an earlier time to compare
    // with, the spacer run goes away together with the difference.
    EXPECT_EQ(confirmation_lines(4, true, 3, std::nullopt),
              (std::vector<PanelLine>{{{"POUSO CONFIRMADO", kTextColour}}, {{"3.0 S", kTextColour}}}));
}

// Joins the runs of a line and drops their colours. Its size also serves as the line's width in
// columns, which holds for these texts because each character is one byte.
std::string text_of(const PanelLine& line) {
    std::string s;
    for (const TextRun& r : line) s += r.text;
    return s;
}

TEST(AidPanels, ResultsNameTotalBestLandingAndEveryLegWithinTheColumns) {
    RunResults r{.total = 83.42f, .legs = {}, .best_total = 90.2f, .leg_differences = {}, .new_best = true,
                 .landing = LandingResult{LandingGrade::Firm, 9.5f, 5.25f}};
    // Legs run from 6.5 to 17.5 seconds. Every third one, starting with the first, gets the long
    // difference -10.25, so that columns are tested with entries of unequal length.
    for (int i = 0; i < 12; ++i) {
        r.legs.push_back(6.5f + static_cast<float>(i));
        r.leg_differences.push_back(i % 3 == 0 ? std::optional<float>(-10.25f) : std::optional<float>(0.5f));
    }
    const std::vector<PanelLine> lines = results_lines(r, below_panel_columns(2));
    ASSERT_EQ(lines.size(), 3u + 4u);  // title, total, landing, twelve legs three a line
    EXPECT_EQ(text_of(lines[0]), "RESULTADO DO VOO");
    EXPECT_EQ(text_of(lines[1]), "TOTAL 83.4 S  NOVO RECORDE (ANTES 90.2 S)");
    EXPECT_EQ(lines[1][1].colour, kGainColour);
    EXPECT_EQ(text_of(lines[2]), "POUSO FIRME  DESCIDA 9.5/S  A 5.3 DO MARCADOR");
    // Entries start 17 columns apart: the first has 13 characters and 4 spaces, the second 12 and
    // 5. The last one on a line is not padded.
    EXPECT_EQ(text_of(lines[3]), "1 6.5 S -10.3    2 7.5 S +0.5     3 8.5 S +0.5");
    for (const PanelLine& line : lines) EXPECT_LE(text_of(line).size(), below_panel_columns(2));

    // Slower than the best; a route without a landing; no best at all.
    r.new_best = false;
    r.landing.reset();
    // The difference is the total less the best: 83.42 - 90.2 = -6.78, shown as -6.8. With no
    // landing its line is dropped rather than left blank, so the legs move up to index 2.
    EXPECT_EQ(text_of(results_lines(r, 51)[1]), "TOTAL 83.4 S  RECORDE 90.2 S -6.8 S");
    EXPECT_EQ(text_of(results_lines(r, 51)[2]).substr(0, 7), "1 6.5 S");
    r.best_total.reset();
    // Twelve legs remain while the list of differences is empty, so results_lines must not index
    // the differences by leg without checking.
    r.leg_differences.clear();
    EXPECT_EQ(text_of(results_lines(r, 51)[1]), "TOTAL 83.4 S");
}

// A default AidsFrame must add nothing. Both calls get the same flight, training and panel, and
// the hint lines passed in have to be the ones draw_frame shows by itself, or the HUD would
// differ.
TEST(AidsFrame, WithoutAnyAidTheFrameIsDrawFramesOwn) {
    std::mt19937_64 rng(3);
    const Terrain terrain = test::hilly_terrain(256, 256, rng);
    const AircraftModel model = test::random_model(rng, 30);
    const TrainingRoute route = built_in_route();
    FlightState flight = flying(terrain, 0.3f);
    const TrainingState training(route, flight);
    for (const ScreenPanel panel : {ScreenPanel::None, ScreenPanel::Briefing, ScreenPanel::Completion}) {
        for (const bool chase : {true, false}) {
            std::optional<ChaseRequest> request;
            if (chase) request.emplace(ChaseRequest{model, CameraOrbit{}, 0.4f});
            Framebuffer plain(640, 360), aided(640, 360);
            draw_frame(plain, 1, terrain, flight, training, request, panel);
            draw_frame_with_aids(aided, 1, terrain, flight, training, request, panel, kHudHintLines, AidsFrame{});
            EXPECT_TRUE(test::same_pixels(plain, aided));
        }
    }
}

TEST(AidsFrame, TheViewUnderTheMapIsLeftOutAndNothingOfAnEarlierFrameShows) {
    // The view is not drawn where the map paints every pixel: a frame with
    // the map is the same whatever the framebuffer held before, at either
    // size of the map, with a panel (which the view leaves out instead) or
    // without, the map north up or turned.
    std::mt19937_64 rng(17);
    const Terrain terrain = test::hilly_terrain(256, 256, rng);
    const AircraftModel model = test::random_model(rng, 40);
    const TrainingRoute route = built_in_route();
    FlightState flight = flying(terrain, 0.7f);
    const TrainingState training(route, flight);
    const MapLayer layer(terrain);
    for (const MapSize size : {MapSize::Corner, MapSize::Large}) {
        for (const ScreenPanel panel : {ScreenPanel::None, ScreenPanel::Briefing}) {
            AidsFrame aids;
            // The map holds a pointer to the layer, so the layer must outlive every draw with
            // these aids. The orientation is tied to the panel: turned with the flight when there
            // is none, north up under the briefing.
            aids.map = MovingMap{.layer = &layer,
                                 .ground = nullptr,
                                 .size = size,
                                 .heading_up = panel == ScreenPanel::None,
                                 .zoom = kDefaultMapZoom,
                                 .start = start_position(terrain),
                                 .track = nullptr,
                                 .ghost_track = nullptr,
                                 .ghost = std::nullopt};
            const std::optional<ChaseRequest> chase(ChaseRequest{model, CameraOrbit{}, 0.4f});
            Framebuffer black(640, 360), white(640, 360);
            std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFu);
            draw_frame_with_aids(black, 1, terrain, flight, training, chase, panel, kHudHintLines, aids);
            draw_frame_with_aids(white, 1, terrain, flight, training, chase, panel, kHudHintLines, aids);
            // A pixel that neither the view, the map nor the panel paints stays black in one frame
            // and white in the other, so any gap between the parts shows up here.
            EXPECT_TRUE(test::same_pixels(black, white)) << static_cast<int>(size) << static_cast<int>(panel);
        }
    }
}

TEST(AidsFrame, TheGhostBehindThePlayersHelicopterNeverCoversItInFrontItDoes) {
    std::mt19937_64 rng(11);
    const Terrain terrain = test::flat_terrain(256, 256, 40, 3);
    AircraftModel model = test::random_model(rng, 60);
    const TrainingRoute route = built_in_route();
    FlightState flight = flying(terrain, 0);
    const TrainingState training(route, flight);
    GhostModel ghost(model);
    const std::optional<ChaseRequest> chase(ChaseRequest{model, CameraOrbit{0, 0.16f}, 0.5f});
    // Renders a whole frame with the ghost moved along +z, the way the player faces. A positive
    // distance is therefore farther from the chase camera than the helicopter, and a negative one
    // is towards the camera or behind it.
    const auto with_ghost = [&](float ahead) {
        Framebuffer fb(640, 360);
        AidsFrame aids;
        aids.ghost_model = &ghost;
        aids.ghost = TrackSample{.time = 0, .x = flight.x, .z = flight.z + ahead, .altitude = flight.altitude,
                                 .heading = 0};
        aids.rotor_phase = 0.5f;
        draw_frame_with_aids(fb, 1, terrain, flight, training, chase, ScreenPanel::None, kHudHintLines, aids);
        return fb;
    };
    Framebuffer plain(640, 360), bare(640, 360);
    draw_frame(plain, 1, terrain, flight, training, chase);
    static const AircraftModel none;
    // The same frame with an empty model. Wherever it differs from the plain one, the player's
    // helicopter is visible, which gives a mask of its pixels without knowing its colours.
    draw_frame(bare, 1, terrain, flight, training, ChaseRequest{none, chase->orbit, 0.5f});
    // Out of sight (behind the camera): the frame is the plain one, though
    // the helicopter and the marker were drawn apart from the view.
    EXPECT_TRUE(test::same_pixels(plain, with_ghost(-60)));
    // Farther along the same line of sight: every pixel of the player's
    // helicopter stays; nearer the camera, the ghost hides some of them.
    // (In front: as near the camera as the ghost is drawn.)
    ASSERT_LT(ghost.radius() + 5, kChaseDistance - 2);
    const Framebuffer behind = with_ghost(15), in_front = with_ghost(ghost.radius() + 5 - kChaseDistance);
    std::size_t helicopter = 0, kept_behind = 0, kept_in_front = 0, ghost_shown = 0;
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
        // Counted before the mask is applied, since a ghost behind the helicopter can show only
        // outside the helicopter's own pixels.
        ghost_shown += behind.pixels[i] != plain.pixels[i];
        if (plain.pixels[i] == bare.pixels[i]) continue;
        ++helicopter;
        kept_behind += behind.pixels[i] == plain.pixels[i];
        kept_in_front += in_front.pixels[i] == plain.pixels[i];
    }
    EXPECT_GT(helicopter, 1000u);
    EXPECT_GT(ghost_shown, 100u);
    EXPECT_EQ(kept_behind, helicopter);
    // In front, the ghost has to change more than a tenth of the helicopter's pixels; of 2000,
    // fewer than 1800 may stay.
    EXPECT_LT(kept_in_front, helicopter * 9 / 10);
}

TEST(AidsFrame, TheMapAndTheResultsKeepOffTheHudAndTheScreenPanel) {
    // Each scale is the height divided by 360, so the three sizes test one layout at different
    // magnifications.
    for (const auto& [w, h, s] : {std::tuple{1280u, 720u, 2u}, {1920u, 1080u, 3u}, {3840u, 2160u, 6u}}) {
        const PixelRect corner = moving_map_area(w, h, s, MapSize::Corner);
        const PixelRect large = moving_map_area(w, h, s, MapSize::Large);
        const PanelLayout panel = PanelLayout::of(w, h, s);
        // The HUD's longest line: 64 characters from 8s.
        EXPECT_GT(corner.left, 8 * s + 64 * 8 * s) << w;
        EXPECT_LT(corner.bottom, panel.top) << w;
        // The corner map takes 0.3 of the height, rounded down: 216 pixels of 720.
        EXPECT_FLOAT_EQ(static_cast<float>(corner.bottom - corner.top), std::floor(0.3f * static_cast<float>(h)));
        // The large map may cover the screen panel's place but has to start below five HUD rows of
        // 12 cells each: at scale 2 that is row 16 + 120 = 136.
        EXPECT_GE(large.top, 8 * s + 5 * 12 * s) << w;
        EXPECT_GT((large.right - large.left) * (large.bottom - large.top), w * h / 2) << w;

        // The results lie below the completion panel, none of their pixels on it.
        Framebuffer fb = paper_frame(w, h);
        const std::vector<PanelLine> lines(9, PanelLine{{std::string(51, 'X'), kTextColour}});
        draw_below_screen_panel(fb, s, lines);
        // Only the results are drawn, so the panel's own rows must still be paper just inside its
        // left edge. Below it they must start soon: at 1280x720 the panel ends at row 395 and row
        // 420 is already painted.
        for (std::uint64_t y = panel.top; y < panel.top + panel.height; ++y)
            ASSERT_EQ(fb.at(static_cast<std::uint32_t>(panel.left + 1), static_cast<std::uint32_t>(y)), kPaper);
        EXPECT_NE(fb.at(static_cast<std::uint32_t>(panel.left + 1),
                        static_cast<std::uint32_t>(panel.top + panel.height + 4 * s + 8 * s)),
                  kPaper);
    }
    // At the nearest zoom the corner map is 60 units across; each level doubles it.
    EXPECT_FLOAT_EQ(moving_map_scale(720, 1), 216.0f / 60.0f);
    EXPECT_FLOAT_EQ(moving_map_scale(720, 3), 216.0f / 240.0f);
    EXPECT_FLOAT_EQ(moving_map_scale(720, 9), moving_map_scale(720, kMapZoomLevels));
}

}  // namespace
}  // namespace vh::aids_test
