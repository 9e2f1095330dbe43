#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/framebuffer.hpp"
#include "core/numeric.hpp"
#include "render/map_view.hpp"
#include "render/render_fixtures.hpp"

namespace vh::map_view_test {
namespace {

using test::kPaper;

// A 16 x 16 terrain whose every cell has a colour of its own: palette
// entry z * 16 + x, so a pixel tells the cell it shows.
Terrain cell_terrain() {
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0x100000u + i * 0x10101u;
    std::vector<std::uint8_t> heights(256, 10), colours(256);
    for (std::uint32_t i = 0; i < 256; ++i) colours[i] = static_cast<std::uint8_t>(i);
    return Terrain(16, 16, std::move(heights), std::move(colours), palette);
}

std::uint32_t cell_colour(std::uint32_t x, std::uint32_t z) { return 0x100000u + (z * 16 + x) * 0x10101u; }

MapTransform transform(PixelRect area, WorldPoint centre, float scale, float up, float world = 16) {
    return {.area = area, .centre = centre, .scale = scale, .up = up, .world_width = world, .world_depth = world};
}

// Every pixel outside `area` is still paper.
bool only_inside(const Framebuffer& fb, const PixelRect& area) {
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            if (!(area.left <= x && x < area.right && area.top <= y && y < area.bottom) && fb.at(x, y) != kPaper)
                return false;
    return true;
}

std::size_t count(const Framebuffer& fb, std::uint32_t colour) {
    return static_cast<std::size_t>(std::ranges::count(fb.pixels, colour));
}

Framebuffer paper(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    std::ranges::fill(fb.pixels, kPaper);
    return fb;
}

TEST(MapTransform, NorthUpPutsPlusZAtTheTopAndPlusXOnTheRightAsTheViewSeesThem) {
    const MapTransform map = transform({0, 0, 200, 100}, {50, 60}, 2, 0, 1000);
    EXPECT_EQ(map.to_screen({50, 60}), (ScreenPoint{100, 50}));
    EXPECT_EQ(map.to_screen({60, 60}), (ScreenPoint{120, 50}));  // +x: right
    EXPECT_EQ(map.to_screen({50, 70}), (ScreenPoint{100, 30}));  // +z: up
}

TEST(MapTransform, HeadingUpShowsTheHeadingUpwardsAndItsRightOnTheRight) {
    for (const float heading : {0.0f, 0.7f, 2.0f, 3.5f, 5.9f}) {
        const MapTransform map = transform({10, 20, 310, 220}, {400, 300}, 3, heading, 1000);
        const ScreenPoint centre = map.to_screen(map.centre);
        const ScreenPoint ahead = map.to_screen({400 + 10 * std::sin(heading), 300 + 10 * std::cos(heading)});
        // The pilot's right in the 3D view is (cos h, -sin h).
        const ScreenPoint right = map.to_screen({400 + 10 * std::cos(heading), 300 - 10 * std::sin(heading)});
        EXPECT_NEAR(ahead.x, centre.x, 1e-3) << heading;
        EXPECT_NEAR(ahead.y, centre.y - 30, 1e-3) << heading;
        EXPECT_NEAR(right.x, centre.x + 30, 1e-3) << heading;
        EXPECT_NEAR(right.y, centre.y, 1e-3) << heading;
    }
}

TEST(MapTransform, ToWorldUndoesToScreen) {
    struct Case {
        float scale, up;
        WorldPoint centre;
    } cases[] = {{1, 0, {0, 0}}, {0.25f, 1.0f, {500, 20}}, {7.5f, 4.4f, {3, 1000}}, {2, 3.14159f, {-40, 17}}};
    for (const Case& c : cases) {
        const MapTransform map = transform({100, 50, 400, 250}, c.centre, c.scale, c.up, 1024);
        for (const WorldPoint p : {WorldPoint{0, 0}, WorldPoint{123.5f, -7}, WorldPoint{-300, 900}}) {
            const WorldPoint back = map.to_world(map.to_screen(p));
            EXPECT_NEAR(back.x, p.x, 1e-2) << c.scale << " " << c.up;
            EXPECT_NEAR(back.z, p.z, 1e-2) << c.scale << " " << c.up;
        }
        // Pixels name world points, which name the same pixels.
        const ScreenPoint s{217.5f, 99.25f};
        const ScreenPoint again = map.to_screen(map.to_world(s));
        EXPECT_NEAR(again.x, s.x, 1e-2);
        EXPECT_NEAR(again.y, s.y, 1e-2);
        const WorldPoint w = map.wrapped(map.to_world(s));
        EXPECT_TRUE(w.x >= 0 && w.x < 1024 && w.z >= 0 && w.z < 1024);
    }
}

TEST(MapTransform, FitShowsTheWholeTerrainNorthUp) {
    const MapTransform map = MapTransform::fit({40, 10, 440, 310}, 256, 128);
    EXPECT_FLOAT_EQ(map.scale, 1.5625f);  // min(400 / 256, 300 / 128)
    EXPECT_EQ(map.up, 0.0f);
    EXPECT_EQ(map.to_screen({0, 0}), (ScreenPoint{40, 260}));
    EXPECT_EQ(map.to_screen({256, 128}), (ScreenPoint{440, 60}));
}

TEST(MapTerrain, EveryPixelOfTheAreaShowsTheCellUnderItsCentreAndNothingElseIsWritten) {
    const Terrain terrain = cell_terrain();
    const MapLayer layer(terrain, MapShading::Flat);
    struct Case {
        float scale, up;
        WorldPoint centre;
    } cases[] = {
        {4, 0, {8, 8}},        // north-up, the terrain once
        {1, 0, {3.3f, 14.2f}},  // smaller than the area: the terrain repeats
        {3.3f, 0.6f, {0, 0}},  // turned, around the world's corner
        {0.7f, 2.9f, {-100, 55}},
        {12, 5.5f, {15.9f, 0.1f}},
    };
    for (const Case& c : cases) {
        Framebuffer fb = paper(120, 90);
        const PixelRect area{10, 5, 110, 80};
        const MapTransform map = transform(area, c.centre, c.scale, c.up);
        draw_map_terrain(fb, layer, map);
        EXPECT_TRUE(only_inside(fb, area));
        std::size_t checked = 0;
        for (std::uint32_t y = area.top; y < area.bottom; ++y) {
            for (std::uint32_t x = area.left; x < area.right; ++x) {
                const WorldPoint w = map.wrapped(map.to_world({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}));
                // Points on a cell's edge may fall either way.
                const float fx = w.x - std::floor(w.x), fz = w.z - std::floor(w.z);
                if (std::min(fx, 1 - fx) < 1e-3f || std::min(fz, 1 - fz) < 1e-3f) continue;
                ASSERT_EQ(fb.at(x, y), cell_colour(static_cast<std::uint32_t>(w.x), static_cast<std::uint32_t>(w.z)))
                    << "pixel " << x << "," << y << " scale " << c.scale << " up " << c.up;
                ++checked;
            }
        }
        EXPECT_GT(checked, 5000u);
    }
}

TEST(MapTerrain, ReliefLightsSlopesFacingTheTopLeftAndDarkensTheOthers) {
    // A ridge along z: its -x side faces the light, its +x side does not.
    std::array<std::uint32_t, 256> palette{};
    palette.fill(0x808080);
    std::vector<std::uint8_t> heights(64 * 64), colours(64 * 64, 0);
    for (std::uint32_t z = 0; z < 64; ++z)
        for (std::uint32_t x = 0; x < 64; ++x)
            heights[z * 64 + x] = static_cast<std::uint8_t>(200 - 6 * std::abs(static_cast<int>(x) - 32));
    const Terrain terrain(64, 64, std::move(heights), std::move(colours), palette);
    const MapLayer flat(terrain, MapShading::Flat), relief(terrain);
    EXPECT_EQ(flat.colour(20, 5), 0x808080u);
    EXPECT_GT(relief.colour(20, 5) & 0xFF, 0x80u);  // rises towards +x: faces the light
    EXPECT_LT(relief.colour(44, 5) & 0xFF, 0x80u);
}

TEST(MapMarks, AMarkNearTheWorldsEdgeShowsAcrossItAndAtEveryRepeatOnAWideMap) {
    // Centred just past x = 0, a point at x = 15 lies 1.5 units to the left.
    const MapTransform near_edge = transform({0, 0, 100, 100}, {0.5f, 8}, 10, 0);
    std::array<ScreenPoint, 16> images;
    ASSERT_EQ(each_image(near_edge, {15, 8}, 0, images), 1u);
    EXPECT_NEAR(images[0].x, 50 - 15, 1e-3);
    // A map 3.5 worlds wide shows it three or four times along x, nearest first.
    const MapTransform wide = transform({0, 0, 560, 40}, {8, 8}, 10, 0);
    const std::size_t n = each_image(wide, {8, 8}, 0, images);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(images[0], (ScreenPoint{280, 20}));
    // Only as many as there is room for.
    EXPECT_EQ(each_image(wide, {8, 8}, 0, std::span(images).first(2)), 2u);
}

TEST(MapMarks, EveryMarkStaysInsideTheArea) {
    const PixelRect area{30, 20, 130, 100};
    const MapTransform map = transform(area, {8, 8}, 6, 0.4f);
    Framebuffer fb = paper(160, 120);
    // Marks centred on and beyond the area's edges, thick lines.
    const WorldPoint edge = map.to_world({30, 60});
    draw_map_line(fb, map, {-50, 8}, {60, 9}, 7, 0xFFFFFF);
    draw_map_circle(fb, map, edge, 6, 4, MapCircle::Highlighted);
    draw_map_arrow(fb, map, map.to_world({128, 22}), 1.0f, 20, 0xFF0000);
    draw_map_flag(fb, map, map.to_world({31, 21}), 30, 0x00FF00);
    draw_map_start(fb, map, map.to_world({129, 99}), 25, 0x0000FF);
    const std::array<MapTrackPoint, 3> track{{{0, 0}, {15, 15}, {3, 14}}};
    draw_map_track(fb, map, track, 9);
    draw_map_label(fb, map, map.to_world({40, 50}), 2, "12", 1);
    draw_map_border(fb, area, 3, 0x123456);
    for (std::uint32_t y = 0; y < fb.height; ++y) {
        for (std::uint32_t x = 0; x < fb.width; ++x) {
            const bool inside = area.left <= x && x < area.right && area.top <= y && y < area.bottom;
            const bool border = !inside && x + 3 >= area.left && x < area.right + 3 && y + 3 >= area.top &&
                                y < area.bottom + 3;
            if (!inside) {
                ASSERT_EQ(fb.at(x, y), border ? 0x123456u : kPaper) << x << "," << y;
            }
        }
    }
    EXPECT_GT(count(fb, 0xFFFFFF), 100u);
}

TEST(MapMarks, ATrackCrossingTheWorldsEdgeIsJoinedTheShortWayRound) {
    const MapTransform map = transform({0, 0, 160, 160}, {8, 8}, 10, 0);
    Framebuffer fb = paper(160, 160);
    // From x = 15 to x = 1 is two units to the right across the edge.
    const std::array<MapTrackPoint, 2> track{{{15, 8, 0xAA0000}, {1, 8, 0xAA0000}}};
    draw_map_track(fb, map, track, 1);
    // Drawn at its repeat nearest the centre (x from 15 to 17, that is 150
    // to 170 on the frame) and at the one across the edge (-10 to 10).
    const std::size_t drawn = count(fb, 0xAA0000);
    EXPECT_GE(drawn, 18u);
    EXPECT_LE(drawn, 24u);
    EXPECT_EQ(fb.at(80, 79), kPaper);  // never across the middle
    // A break starts a new line.
    Framebuffer broken = paper(160, 160);
    const std::array<MapTrackPoint, 2> restarted{{{15, 8, 0xAA0000}, {1, 8, 0xAA0000, true}}};
    draw_map_track(broken, map, restarted, 1);
    EXPECT_EQ(count(broken, 0xAA0000), 0u);
}

TEST(MapMarks, ATrackLooksTheSameFromAnyRepeatOfTheCentreAndAtAnySize) {
    // A long winding track on a 64-unit world, seen from the centre, from a
    // repeat of it far away and on a map wider than the world.
    std::vector<MapTrackPoint> track;
    for (int i = 0; i < 400; ++i) {
        const float t = static_cast<float>(i) * 0.05f;
        track.push_back({.x = wrap_float(30 + 6 * t + 8 * std::sin(t), 64), .z = wrap_float(20 + 9 * std::cos(t * 0.7f), 64),
                         .colour = 0xAA00AA, .breaks = i == 200});
    }
    const auto drawn = [&](WorldPoint centre, float scale, PixelRect area) {
        Framebuffer fb = paper(300, 300);
        draw_map_track(fb, transform(area, centre, scale, 0.3f, 64), track, 2);
        return fb;
    };
    const Framebuffer near = drawn({32, 32}, 4, {0, 0, 300, 300});
    const Framebuffer far = drawn({32 - 64 * 40, 32 + 64 * 7}, 4, {0, 0, 300, 300});
    const std::size_t n = count(near, 0xAA00AA);
    EXPECT_GT(n, 1000u);
    EXPECT_NEAR(static_cast<double>(count(far, 0xAA00AA)), static_cast<double>(n), static_cast<double>(n) * 0.02);
    // Wider than the world: the track shows at every repeat, as the general
    // way draws it, a tile's worth at each.
    const Framebuffer wide = drawn({32, 32}, 1, {0, 0, 300, 300});
    const Framebuffer tile = drawn({32, 32}, 1, {118, 118, 182, 182});
    EXPECT_GT(count(wide, 0xAA00AA), 10 * count(tile, 0xAA00AA) / 2);
}

// Short steps that run on from one another are drawn as longer lines while
// the points between stay within half a pixel: every pixel so drawn lies
// within a pixel of the steps drawn one by one, and the other way round,
// through bends, a hairpin and a change of colour.
TEST(MapMarks, ATracksStepsJoinedIntoLongerLinesStayWithinAPixelOfThem) {
    std::vector<MapTrackPoint> track;
    for (int i = 0; i < 600; ++i) {
        const float t = static_cast<float>(i) * 0.02f;
        // Out along a wave, then round and round a circle of three units, then
        // a hairpin back.
        const float a = (t - 6) * 3.2f;
        const float x = t < 6 ? 12 + 6 * t : t < 10 ? 48 + 3 * std::sin(a) : 48 - 6 * (t - 10);
        const float z = t < 6 ? 30 + 3 * std::sin(t) : t < 10 ? 29 + 3 * std::cos(a) : 28;
        track.push_back({.x = x, .z = z, .colour = i < 520 ? 0xAA00AAu : 0x00AA00u, .breaks = false});
    }
    for (const float up : {0.0f, 0.7f}) {
        const MapTransform map = transform({0, 0, 300, 300}, {32, 32}, 7, up, 128);
        Framebuffer joined = paper(300, 300), one_by_one = paper(300, 300);
        // Lines a pixel wide, where a pixel more shows.
        draw_map_track(joined, map, track, 1);
        for (std::size_t i = 1; i < track.size(); ++i)
            draw_line(one_by_one, map.area, map.to_screen({track[i - 1].x, track[i - 1].z}),
                      map.to_screen({track[i].x, track[i].z}), 1, track[i].colour);
        const auto near = [](const Framebuffer& fb, std::uint32_t x, std::uint32_t y, std::uint32_t colour) {
            for (std::uint32_t v = y == 0 ? 0 : y - 1; v <= std::min(y + 1, fb.height - 1); ++v)
                for (std::uint32_t u = x == 0 ? 0 : x - 1; u <= std::min(x + 1, fb.width - 1); ++u)
                    if (fb.at(u, v) == colour) return true;
            return false;
        };
        for (std::uint32_t y = 0; y < 300; ++y) {
            for (std::uint32_t x = 0; x < 300; ++x) {
                if (joined.at(x, y) != kPaper) {
                    ASSERT_TRUE(near(one_by_one, x, y, joined.at(x, y))) << x << "," << y << " up " << up;
                }
                if (one_by_one.at(x, y) != kPaper) {
                    ASSERT_TRUE(near(joined, x, y, one_by_one.at(x, y))) << x << "," << y << " up " << up;
                }
            }
        }
        EXPECT_GT(count(joined, 0xAA00AA), 200u);
        EXPECT_GT(count(joined, 0x00AA00), 50u);
    }
}

// A track kept as it grows draws what its points alone draw, pixel for
// pixel, on any map: it only passes over the runs of steps off the map.
TEST(MapMarks, AKeptTrackDrawsWhatItsPointsDraw) {
    MapTrack kept(64, 64);
    std::vector<MapTrackPoint> points;
    const auto add = [&](MapTrackPoint p) {
        kept.push_back(p);
        points.push_back(p);
    };
    // Long enough for many runs, winding across the world's edges, with a
    // restart, a jump across the world and a point that is not a number.
    for (int i = 0; i < 3500; ++i) {
        const float t = static_cast<float>(i) * 0.01f;
        const float x = i == 2000 ? std::nanf("") : wrap_float(30 + 6 * t + 8 * std::sin(t), 64);
        add({.x = i == 2500 ? 3.0f : x, .z = wrap_float(20 + 9 * std::cos(t * 0.7f) - 2 * t, 64), .colour = 0xAA00AA,
             .breaks = i == 1000});
    }
    // The live point, added for a frame and taken off again.
    add({.x = 1, .z = 1, .colour = 0xAA00AA, .breaks = false});
    kept.pop_back();
    points.pop_back();
    ASSERT_EQ(kept.size(), points.size());
    struct Case {
        WorldPoint centre;
        float scale, up;
    } cases[] = {{{32, 32}, 6, 0}, {{1, 62}, 9, 0.4f}, {{32 - 64 * 9, 5 + 64 * 3}, 5, 2.2f}, {{40, 10}, 1.5f, 5.9f},
                 {{20, 50}, 0.6f, 1}};
    for (const Case& c : cases) {
        const MapTransform map = transform({20, 10, 220, 170}, c.centre, c.scale, c.up, 64);
        Framebuffer from_kept = paper(240, 180), from_points = paper(240, 180);
        draw_map_track(from_kept, map, kept, 2);
        draw_map_track(from_points, map, points, 2);
        EXPECT_TRUE(test::same_pixels(from_kept, from_points)) << c.scale << " " << c.up;
        EXPECT_GT(count(from_kept, 0xAA00AA), 100u) << c.scale << " " << c.up;
    }
    // Another world than the map's: drawn the long way, the same again.
    MapTrack other(32, 64);
    for (const MapTrackPoint& p : points) other.push_back(p);
    const MapTransform map = transform({20, 10, 220, 170}, {32, 32}, 6, 0, 64);
    Framebuffer from_other = paper(240, 180), from_points = paper(240, 180);
    draw_map_track(from_other, map, other, 2);
    draw_map_track(from_points, map, points, 2);
    EXPECT_TRUE(test::same_pixels(from_other, from_points));
}

TEST(MapMarks, TheArrowPointsAlongTheHeadingAsTheMapIsTurned) {
    struct Case {
        float heading, up;
        int dx, dy;  // where the tip lies from the centre on the frame
    } cases[] = {
        {0, 0, 0, -1}, {1.5707964f, 0, 1, 0}, {3.1415927f, 0, 0, 1}, {2.0f, 2.0f, 0, -1}, {2.0f, 0.4292036f, 1, 0},
    };
    for (const Case& c : cases) {
        const MapTransform map = transform({0, 0, 100, 100}, {8, 8}, 4, c.up);
        Framebuffer fb = paper(100, 100);
        draw_map_arrow(fb, map, {8, 8}, c.heading, 20, 0xFF0000);
        // The arrow's colour reaches near the tip and not the same distance back.
        const std::uint32_t tip = fb.at(static_cast<std::uint32_t>(50 + 16 * c.dx), static_cast<std::uint32_t>(50 + 16 * c.dy));
        const std::uint32_t tail = fb.at(static_cast<std::uint32_t>(50 - 16 * c.dx), static_cast<std::uint32_t>(50 - 16 * c.dy));
        EXPECT_EQ(tip, 0xFF0000u) << c.heading << " " << c.up;
        EXPECT_NE(tail, 0xFF0000u) << c.heading << " " << c.up;
    }
}

TEST(MapMarks, RouteShowsLegsCirclesTheCurrentOneHighlightedNumbersAndTheStart) {
    const std::array<WorldPoint, 2> points{{{60, 100}, {140, 100}}};
    const MapTransform map = transform({0, 0, 400, 300}, {100, 80}, 2, 0, 1024);
    const MapMarkSizes sizes = MapMarkSizes::for_frame(720);
    Framebuffer plain = paper(400, 300), highlighted = paper(400, 300);
    draw_map_route(plain, map, {.start = {100, 40}, .points = points, .current = std::nullopt, .radius = 12}, sizes);
    draw_map_route(highlighted, map, {.start = {100, 40}, .points = points, .current = 1, .radius = 12}, sizes);
    EXPECT_GT(count(plain, kMapLegColour), 200u);
    EXPECT_GT(count(plain, kMapCircleColour), 300u);
    EXPECT_EQ(count(plain, kMapCurrentColour), 0u);
    EXPECT_GT(count(highlighted, kMapCurrentColour), 300u);
    EXPECT_GT(count(plain, kMapStartColour), 40u);
    EXPECT_GT(count(plain, kMapLabelBackground), 100u);
    // The current circle's ring lies at 12 units (24 pixels) from its centre.
    const ScreenPoint c = map.to_screen(points[1]);
    EXPECT_EQ(highlighted.at(static_cast<std::uint32_t>(c.x), static_cast<std::uint32_t>(c.y - 24)), kMapCurrentColour);
}

TEST(MapMarks, SizesFollowTheFramesHeight) {
    const MapMarkSizes small = MapMarkSizes::for_frame(720), large = MapMarkSizes::for_frame(2160);
    EXPECT_FLOAT_EQ(large.line, 3 * small.line);
    EXPECT_FLOAT_EQ(large.arrow, 3 * small.arrow);
    EXPECT_EQ(small.text_scale, 1u);
    EXPECT_EQ(large.text_scale, 3u);
    EXPECT_GE(MapMarkSizes::for_frame(100).line, 1.0f);
}

TEST(MapMarks, TransformsThatShowNothingDrawNothing) {
    const Terrain terrain = cell_terrain();
    const MapLayer layer(terrain);
    for (const MapTransform& map : {transform({0, 0, 50, 50}, {8, 8}, 0, 0), transform({0, 0, 50, 50}, {8, 8}, NAN, 0),
                                    transform({0, 0, 50, 50}, {NAN, 8}, 1, 0), transform({0, 0, 50, 50}, {8, 8}, 1, INFINITY),
                                    transform({60, 60, 90, 90}, {8, 8}, 1, 0), transform({20, 20, 10, 30}, {8, 8}, 1, 0)}) {
        Framebuffer fb = paper(50, 50);
        draw_map_terrain(fb, layer, map);
        draw_map_line(fb, map, {0, 0}, {10, 10}, 2, 0xFFFFFF);
        draw_map_circle(fb, map, {8, 8}, 12, 2, MapCircle::Plain);
        draw_map_arrow(fb, map, {8, 8}, 0, 5, 0xFF0000);
        EXPECT_EQ(count(fb, kPaper), 2500u);
    }
}

}  // namespace
}  // namespace vh::map_view_test
