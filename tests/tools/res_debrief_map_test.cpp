// varnholt3-res debrief and map: a flight record summed up and drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/digest.hpp"
#include "formats/archive_writer.hpp"
#include "render/map_view.hpp"
#include "render/text.hpp"
#include "render/view_constants.hpp"
#include "res/terrain_map.hpp"
#include "res_support.hpp"
#include "support/flight_archive.hpp"
#include "support/temp_dir.hpp"
#include "training/flight_record.hpp"
#include "training/training.hpp"
#include "training/training_flight.hpp"
#include "world/terrain.hpp"

namespace vh::test {
namespace {

const std::string kHeader = "time,x,z,altitude,heading,speed,objective,event\n";

TEST(ResDebrief, SumsUpTheLastAttempt) {
    TempDir dir;
    const struct {
        std::string rows;
        std::string summary;
    } cases[] = {
        // 5 units, then 6, then a wrap across the terrain's edge: 10 units a
        // second for a tenth of a second.
        {"0.500,100.000,100.000,5.000,0.000,10.000,0,\n"
         "1.000,103.000,104.000,5.000,0.000,10.000,1,confirmed 1\n"
         "2.000,103.000,110.000,5.000,0.000,10.000,1,\n"
         "2.100,103.000,0.500,5.000,0.000,10.000,2,confirmed 2;completed\n"
         "2.200,103.000,1.500,5.000,0.000,10.000,2,\n",
         "objective 1: 1.0 s\nobjective 2: 1.1 s\ntotal: 2.1 s, 12.0 units flown\ncompleted\n"
         "leg 1: lowest 5.0, highest 5.0 units above the ground\n"
         "leg 2: lowest 5.0, highest 5.0 units above the ground\n"
         "landing: none\n"},
        {"0.500,100.000,100.000,5.000,0.000,10.000,0,\n"
         "1.250,100.000,104.000,5.000,0.000,10.000,1,confirmed 1\n"
         "0.000,50.000,50.000,2.000,0.000,0.000,0,restart\n"
         "0.750,50.000,53.000,2.000,0.000,0.000,0,\n",
         "total: 0.8 s, 3.0 units flown\nnot completed\n"
         "leg 1: lowest 2.0, highest 2.0 units above the ground\nlanding: none\n"},
        {"", "total: 0.0 s, 0.0 units flown\nnot completed\nlanding: none\n"},
        // Numbers are printed whole at any size: a wrap over 1e37 seconds at
        // 3e38 units a second covers 3e75 units.
        {"0.000,-300000000000000000000000000000000000000.000,0.000,5.000,0.000,0.000,0,\n"
         "10000000000000000000000000000000000000.000,300000000000000000000000000000000000000.000,0.000,5.000,0.000,300000000000000000000000000000000000000.000,1,confirmed 1;completed\n",
         "objective 1: 9999999933815812510711506376257961984.0 s\n"
         "total: 9999999933815812510711506376257961984.0 s, "
         "2999999985642499474605042071379127987622593559882915760628660141983581339648.0 units flown\n"
         "completed\n"
         "leg 1: lowest 5.0, highest 5.0 units above the ground\nlanding: none\n"},
    };
    for (const auto& c : cases) {
        dir.write("t.csv", kHeader + c.rows);
        const auto run = run_res({"debrief", "t.csv"}, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.summary);
    }
}

// The landing and the comparison of two attempts need the last marker: the
// built-in route on the test archive's terrain.
class ResDebriefLanding : public ::testing::Test {
protected:
    void SetUp() override {
        ArchiveWriter w;
        FlightArchive{}.add_to(w);
        ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));
        auto loaded = load_training_flight(dir.file("RESOURCE.RES"), std::nullopt);
        ASSERT_TRUE(loaded) << loaded.error();
        marker = loaded->training.positions().back();
        route = hex(loaded->route_digest);
        terrain = hex(loaded->terrain.digest());
    }
    static std::string hex(std::uint64_t v) {
        Digest d;
        std::string s = d.hex();
        for (int i = 0; i < 16; ++i) s[static_cast<std::size_t>(15 - i)] = "0123456789abcdef"[(v >> (4 * i)) & 0xF];
        return s;
    }
    // A row of the record flown on the built-in route and this terrain.
    std::string row(const std::string& fields) const { return fields + "," + route + "," + terrain + "\n"; }
    std::string at_marker(float dx) const { return std::to_string(marker.x + dx) + "," + std::to_string(marker.z); }
    static constexpr std::string_view kOtherRoute =
        "point, 0, 45\n; trigger data begins\nif\nreached, 1\nthen\nadvance, 1\n<\n; trigger data ends\n";
    TempDir dir;
    WorldPoint marker;
    std::string route, terrain;
};

TEST_F(ResDebriefLanding, TheTouchdownsSpeedDistanceAndGrade) {
    const std::string header = std::string(kFlightRecordHeader) + "\n";
    // Down from 10 to 2 in the last half second: 16 units a second, 3 units
    // from the last marker: firm. Before it, a hop that touched down too;
    // the last touchdown is the landing.
    const std::string spot = at_marker(3);
    dir.write("a.csv", header + row("0.000," + spot + ",2.000,0,0,0,") + row("0.500," + spot + ",6.000,0,0,0,") +
                           row("0.600," + spot + ",2.000,0,0,0,") + row("0.700," + spot + ",10.000,0,0,0,") +
                           row("1.000," + spot + ",10.000,0,0,1,confirmed 1") +
                           row("1.250," + spot + ",6.000,0,0,1,") +
                           row("1.500," + spot + ",2.000,0,0,2,confirmed 2;completed"));
    const auto run = run_res({"debrief", "a.csv"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "objective 1: 1.0 s\nobjective 2: 0.5 s\ntotal: 1.5 s, 0.0 units flown\ncompleted\n"
              "leg 1: lowest 2.0, highest 10.0 units above the ground\n"
              "leg 2: lowest 2.0, highest 6.0 units above the ground\n"
              "landing: 16.0 units/s down, 3.0 units from the last marker, firm\n");

    // Flown on another route, or without the terrain: the descent is known,
    // the distance is not.
    const struct {
        std::vector<std::string> args;
        std::string landing;
    } unknown[] = {
        {{"debrief", "a.csv", "--archive", "gone.res"},
         "landing: 16.0 units/s down, distance to the last marker unknown (gone.res: No such file or directory)\n"},
        {{"debrief", "a.csv", "--route", "other.route"},
         "landing: 16.0 units/s down, distance to the last marker unknown (flown on another route (recorded " +
             route + ", given " + hex(Digest().add(std::string_view(kOtherRoute)).value()) + "))\n"},
    };
    dir.write("other.route", std::string(kOtherRoute));
    for (const auto& c : unknown) {
        const auto r = run_res(c.args, dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.ends_with(c.landing)) << r.out;
    }
}

TEST_F(ResDebriefLanding, TwoAttemptsComparedLegByLeg) {
    const std::string header = std::string(kFlightRecordHeader) + "\n";
    dir.write("a.csv", header + row("0.000,100,100,2.000,0,0,0,") + row("1.000,100,110,20.000,0,10,1,confirmed 1") +
                           row("3.000,100,130,30.000,0,10,2,confirmed 2"));
    // B confirms the first marker later and lands beside the last one.
    dir.write("b.csv", header + row("0.000,100,100,2.000,0,0,0,") + row("1.500,100,110,25.000,0,10,1,confirmed 1") +
                           row("2.000," + at_marker(0) + ",10.000,0,0,1,") +
                           row("2.500," + at_marker(0) + ",2.000,0,0,2,confirmed 2;completed"));
    const auto run = run_res({"debrief", "a.csv", "b.csv"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string lines = run.out.substr(0, run.out.find("flown: "));
    EXPECT_EQ(lines,
              "A: a.csv\nB: b.csv\n"
              "objective 1: 1.0 s, 1.5 s, +0.5 s\n"
              "objective 2: 2.0 s, 1.0 s, -1.0 s\n"
              "total: 3.0 s, 2.5 s, -0.5 s\n");
    EXPECT_TRUE(run.out.ends_with("completed: no, yes\n"
                                  "leg 1 lowest: 2.0 units, 2.0 units, +0.0 units\n"
                                  "leg 1 highest: 20.0 units, 25.0 units, +5.0 units\n"
                                  "leg 2 lowest: 30.0 units, 2.0 units, -28.0 units\n"
                                  "leg 2 highest: 30.0 units, 10.0 units, -20.0 units\n"
                                  "landing descent: -, 16.0 units/s\n"
                                  "landing distance: -, 0.0 units\n"
                                  "landing grade: none, firm\n"))
        << run.out;

    // Attempts on different routes have different legs.
    dir.write("c.csv", header + "0.000,100,100,2.000,0,0,0,,00000000000000aa," + terrain + "\n");
    const auto refused = run_res({"debrief", "a.csv", "c.csv"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "a.csv and c.csv were flown on different routes or terrains\n");
}

TEST(ResDebrief, AFileThatIsNoRecordIsRefusedWithItsLine) {
    TempDir dir;
    dir.write("t.csv", kHeader + "0.500,100.000,100.000,5.000,0.000,10.000,0,\n0.6,1,2\n");
    dir.write("notes.txt", "my flight\n");
    dir.write("negative.csv", kHeader + "-0.500,100.000,100.000,5.000,0.000,10.000,0,\n");
    dir.write("back.csv", kHeader + "0.500,100.000,100.000,5.000,0.000,10.000,0,\n0.250,1,2,3,0,0,0,\n");
    // A row of a thousand events: the line is refused before its events are.
    std::string events = "confirmed 1";
    for (int i = 0; i < 999; ++i) events += ";confirmed 1";
    dir.write("events.csv", kHeader + "0.500,100.000,100.000,5.000,0.000,10.000,1," + events + "\n");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"debrief", "t.csv"}, "t.csv: line 3: expected 8 fields"},
        {{"debrief", "negative.csv"}, "negative.csv: line 2: invalid time"},
        {{"debrief", "back.csv"}, "back.csv: line 3: goes back without a restart"},
        {{"debrief", "events.csv"}, "events.csv: line 2: longer than 4096 bytes"},
        {{"map", "--track", "events.csv"}, "events.csv: line 2: longer than 4096 bytes"},
        {{"debrief", "notes.txt"}, "notes.txt: line 1: not a flight record header"},
        {{"debrief", "gone.csv"}, "gone.csv: No such file or directory"},
        {{"debrief"}, "Expected a flight record"},
        {{"map", "--track", "t.csv"}, "t.csv: line 3: expected 8 fields"},
    };
    for (const auto& c : cases) {
        const auto run = run_res(c.args, dir.path());
        EXPECT_EQ(run.status, 1) << c.error;
        EXPECT_EQ(run.out, "") << c.error;
        EXPECT_EQ(run.err, c.error + "\n");
    }
}

class ResMap : public ::testing::Test {
protected:
    void SetUp() override {
        ArchiveWriter w;
        FlightArchive{}.add_to(w);
        ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));
        auto loaded = load_training_flight(dir.file("RESOURCE.RES"), std::nullopt);
        ASSERT_TRUE(loaded) << loaded.error();
        flight.emplace(std::move(*loaded));
    }
    std::uint32_t ground(std::uint32_t x, std::uint32_t z) const {
        const Terrain& t = flight->terrain;
        return t.palette()[t.colours()[std::size_t{z} * t.width() + x]];
    }
    Framebuffer map(std::vector<std::string> args) {
        args.insert(args.begin(), "map");
        args.insert(args.end(), {"-o", "map.png", "--force"});
        const auto run = run_res(args, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "map.png\n");
        return read_rgb_png(dir.file("map.png"));
    }
    // The row of the whole terrain's picture at `scale` that shows world
    // depth z: north (+z) is up, as the editor and the moving map show it.
    static std::size_t row_of(float z, float scale = 1) {
        return static_cast<std::size_t>(std::floor((256.0f - z) * scale));
    }
    TempDir dir;
    std::optional<TrainingFlight> flight;
};

TEST_F(ResMap, TheColourLayerWithTheRouteOverIt) {
    const Framebuffer picture = map({});
    ASSERT_EQ(picture.width, 256u);
    ASSERT_EQ(picture.height, 256u);
    const auto& points = flight->training.positions();
    const float sx = flight->flight.x, sz = flight->flight.z;
    // Each waypoint's ring, the confirmation radius behind it: below it, as
    // the route runs up the picture.
    for (const WorldPoint& p : points) {
        const auto x = static_cast<std::size_t>(p.x);
        EXPECT_EQ(picture.pixels[row_of(p.z - kConfirmationRadius) * 256 + x], kMarkerFillColour);
    }
    EXPECT_EQ(picture.pixels[row_of(sz) * 256 + static_cast<std::size_t>(sx)], res::kMapStartColour);
    // The route runs straight ahead; everywhere away from it is the ground,
    // the terrain's last row at the top.
    std::size_t drawn = 0;
    for (std::uint32_t row = 0; row < 256; ++row) {
        const std::uint32_t z = 255 - row;
        for (std::uint32_t x = 0; x < 256; ++x) {
            const float fx = static_cast<float>(x), fz = static_cast<float>(z);
            const bool near_route = fx > sx - 16 && fx < sx + 30 && fz > sz - 6 && fz < points.back().z + 16;
            if (!near_route) {
                EXPECT_EQ(picture.pixels[std::size_t{row} * 256 + x], ground(x, z)) << x << "," << z;
            }
            drawn += picture.pixels[std::size_t{row} * 256 + x] != ground(x, z);
        }
    }
    EXPECT_GT(drawn, 200u);

    // Twice the scale: each terrain pixel becomes two by two.
    const Framebuffer large = map({"--scale", "2"});
    ASSERT_EQ(large.width, 512u);
    EXPECT_EQ(large.pixels[std::size_t{2 * (255 - 10)} * 512 + 2 * 200 + 1], ground(200, 10));
    EXPECT_EQ(large.pixels[std::size_t{2 * (255 - 10) + 1} * 512 + 2 * 200], ground(200, 10));
}

TEST_F(ResMap, TheTrackIsColouredByAltitudeAndWrapsWithTheTerrain) {
    dir.write("t.csv", kHeader + "0.000,20.000,40.000,160.000,0.000,10.000,0,\n"
                                 "1.000,60.000,40.000,160.000,0.000,10.000,0,\n"
                                 "2.000,250.000,230.000,2.000,0.000,10.000,0,\n"
                                 "2.200,6.000,230.000,2.000,0.000,10.000,0,\n");
    const Framebuffer picture = map({"--track", "t.csv", "--whole"});
    const auto at = [&](std::uint32_t x, float z) { return picture.pixels[row_of(z) * 256 + x]; };
    EXPECT_EQ(at(40, 40), res::kMapTrackHigh);
    EXPECT_EQ(at(253, 230), res::kMapTrackLow);
    EXPECT_EQ(at(2, 230), res::kMapTrackLow);
    EXPECT_NE(res::kMapTrackLow, ground(2, 229));
    // The wrap goes round the edge, not across the picture; and the jump
    // between the second and third rows is drawn as what it is, a line.
    // (The height legend covers the bottom-left corner.)
    EXPECT_EQ(at(200, 230), ground(200, 229));
}

// With a track the map is fitted to the route and the track: a window onto
// the repeating terrain, the track running on across the terrain's edge,
// its colours spanning the heights flown, the leg times by the markers and
// the touchdown marked.
TEST_F(ResMap, FittedToTheRouteAndTheTrack) {
    const auto& points = flight->training.positions();
    const float sx = flight->flight.x, sz = flight->flight.z;
    const std::string origin = "," + [&] {
        std::string route = Digest().hex(), terrain = route;
        for (int i = 0; i < 16; ++i) {
            route[static_cast<std::size_t>(15 - i)] = "0123456789abcdef"[(flight->route_digest >> (4 * i)) & 0xF];
            terrain[static_cast<std::size_t>(15 - i)] =
                "0123456789abcdef"[(flight->terrain.digest() >> (4 * i)) & 0xF];
        }
        return route + "," + terrain;
    }();
    const auto row = [&](float t, float x, float z, float altitude, std::string_view objective) {
        return std::to_string(t) + "," + std::to_string(x) + "," + std::to_string(z) + "," +
               std::to_string(altitude) + ",0,10," + std::string(objective) + origin + "\n";
    };
    // Up from the start to the first marker at 10 to 30 units, then off
    // across the terrain's right edge, and down onto the ground there.
    const float edge = static_cast<float>(flight->terrain.width());
    dir.write("t.csv", std::string(kFlightRecordHeader) + "\n" + row(0, sx, sz, 10, "0,") +
                           row(2, points[0].x, points[0].z, 30, "1,confirmed 1") +
                           row(3, points[0].x + 80, points[0].z, 20, "1,") + row(4, edge - 2, points[0].z, 20, "1,") + row(4.5f, 3, points[0].z, 20, "1,") +
                           row(5, 3, points[0].z, 2, "1,"));
    const Framebuffer picture = map({"--track", "t.csv", "--scale", "1"});
    // Route and track with a margin of 24 units: far less than the terrain
    // in depth, and across its edge in width.
    const float right = edge + 3;
    const float bottom = points.back().z + kConfirmationRadius;
    EXPECT_EQ(picture.width, static_cast<std::uint32_t>(std::lround(right - (sx - kConfirmationRadius) + 48)));
    EXPECT_EQ(picture.height, static_cast<std::uint32_t>(std::lround(bottom - sz + 48)));
    // North up: the picture's top is the route's far end.
    const float left = std::min(sx, points[0].x - kConfirmationRadius) - 24, top = bottom + 24;
    const auto at = [&](float x, float z) {
        return picture.pixels[static_cast<std::size_t>(top - z) * picture.width + static_cast<std::size_t>(x - left)];
    };
    // The colours span the heights flown, 2 to 30, whatever the altitude
    // range: the climb to the first marker ends at the highest (above the
    // legend in the bottom-left corner).
    EXPECT_EQ(at(sx, sz + 8), res::kMapTrackHigh);
    EXPECT_EQ(res::track_colour(2, 2, 30), res::kMapTrackLow);
    // Across the edge without a break: the leg beyond it is drawn where
    // the terrain repeats, right of its first copy.
    EXPECT_EQ(at(edge - 1, points[0].z), res::track_colour(20, 2, 30));
    EXPECT_EQ(at(edge + 3, points[0].z), res::kMapTouchdownColour);
    // Beside the first marker, its number and the leg's time: a plate of
    // "1  2.0 s", 66 pixels wide (the number alone takes 10).
    EXPECT_EQ(at(points[0].x + kConfirmationRadius + 62, points[0].z + 3.5f), res::kMapLabelBackground);

    // A flight that wandered farther than the terrain is wide is shown on
    // the whole terrain, where it wraps.
    std::string far = std::string(kFlightRecordHeader) + "\n";
    for (int i = 0; i <= 6; ++i) far += row(static_cast<float>(i), std::fmod(sx + 100.0f * static_cast<float>(i), edge), sz, 20, "0,");
    dir.write("far.csv", far);
    const Framebuffer whole = map({"--track", "far.csv", "--scale", "1"});
    EXPECT_EQ(whole.width, 256u);
    EXPECT_EQ(whole.height, 256u);

    // A track flown on another route shows its times at markers it never flew to.
    dir.write("other.csv", std::string(kFlightRecordHeader) + "\n0,1,2,3,0,10,0,,00000000000000aa" +
                               origin.substr(17) + "\n");
    const auto refused = run_res({"map", "--track", "other.csv", "-o", "other.png"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("other.csv: flown on another route (recorded 00000000000000aa")) << refused.err;
}

// The route editor's first frame, drawn without a window: the map with the
// route's start mark, the editor's panel; a file that is no route refused.
TEST_F(ResMap, TheEditorsFirstFrame) {
    dir.write("bad.route", "point, 0, 5\n");
    const auto refused = run_res({"editor", "--route", "bad.route"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "bad.route: line 1: point must be more than 12 units from the start\n");

    dir.write("two.route", "point, 0, 40\npoint, 30, 70\n; trigger data begins\nif\nreached, 1\nthen\nadvance, 1\n"
                           "if\nreached, 2\nthen\nadvance, 2\n<\n; trigger data ends\n");
    const auto run = run_res({"editor", "--route", "two.route", "--size", "640x360", "-o", "e.png"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const Framebuffer picture = read_rgb_png(dir.file("e.png"));
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 360u);
    const auto count = [&](std::uint32_t colour) { return std::ranges::count(picture.pixels, colour); };
    EXPECT_GT(count(kMapStartColour), 4) << "the start mark";
    EXPECT_GT(count(kMapCircleColour), 40) << "the two circles";
    EXPECT_GT(count(kTextColour), 200) << "the editor's lines";
}

}  // namespace
}  // namespace vh::test
