// varnholt3-res frame: the saved picture is the frame the program draws for
// the same pose.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/prepare_flight.hpp"
#include "core/numeric.hpp"
#include "formats/archive_writer.hpp"
#include "render/frame.hpp"
#include "render/heading_cue.hpp"
#include "render/moving_map.hpp"
#include "render/panel.hpp"
#include "render/view.hpp"
#include "res_support.hpp"
#include "support/flight_archive.hpp"
#include "support/temp_dir.hpp"

namespace vh::test {
namespace {

// Checks the frame command by drawing the same picture twice and comparing every pixel. A pose is
// held in two forms, the command's arguments and the values set by hand on the flight state, and
// the two must be kept in agreement. One path runs the command and reads its PNG back; the other
// prepares the flight in this process, overrides its state and calls the renderer directly.
// Further tests cover start-up errors, and the map, cue and results, which are checked by where
// pixels change instead of against a second render.
struct Pose {
    std::vector<std::string> args{};
    std::uint32_t width = 1280, height = 720;
    bool chase = true;
    std::optional<float> x{}, z{}, heading{}, altitude{}, yaw{}, pitch{};
    float rotor = 0;
    std::optional<std::string> route{};  // file name in the test's folder
    std::optional<bool> completed{};     // the panel drawn over the frame, if any
};

// The frame drawn in this process through the program's own start-up and
// renderer, posed by hand.
Framebuffer draw_in_process(const std::string& archive, const Pose& pose, const TempDir& dir) {
    LaunchOptions options;
    options.width = pose.width;
    options.height = pose.height;
    options.chase_view = pose.chase;
    // The command finds the route by its bare name because it runs in the test's folder; this
    // process does not, so it needs the full path.
    if (pose.route) options.training_path = dir.file(*pose.route);
    auto context = prepare_flight(options, archive);
    EXPECT_TRUE(context) << context.error();
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded above and an empty frame goes back.
    if (!context) return {};
    FlightState& flight = context->flight;
    // Fields left unset keep the values the start-up gave them, just as options left out of the
    // command do.
    if (pose.x) flight.x = *pose.x;
    if (pose.z) flight.z = *pose.z;
    if (pose.heading) flight.heading = *pose.heading;
    if (pose.altitude) flight.altitude = *pose.altitude;
    // This has to follow the overrides: the ground is sampled at the final x and z, and the
    // altitude is counted from there. Computed earlier, the height would belong to the starting
    // point.
    flight.y = context->terrain.sample(flight.x, flight.z).height + flight.altitude;
    // The fallbacks -0.2 and 0.16 stand for a command without --yaw and --pitch and must match its
    // defaults. Only the yaw is wrapped; the pitch is used as given.
    CameraOrbit orbit{wrap_angle(pose.yaw.value_or(-0.2f)), pose.pitch.value_or(0.16f)};
    // Stays empty for the cockpit, and then the yaw, pitch and rotor of the pose have no effect.
    std::optional<ChaseRequest> chase;
    if (pose.chase) chase.emplace(ChaseRequest{context->aircraft, orbit, pose.rotor});
    draw_frame(context->framebuffer, context->text_scale, context->terrain, flight, context->training, chase);
    // Three states: unset draws no panel, false the briefing, true the completion. The panel goes
    // on last because it lies over the finished frame.
    if (pose.completed) {
        draw_screen_panel(context->framebuffer, context->text_scale, context->training, *pose.completed);
    }
    // The framebuffer is a member, not a local variable, so without the move the return would copy
    // all its pixels.
    return std::move(context->framebuffer);
}

void expect_same_frame(const std::string& archive, const Pose& pose, const TempDir& dir) {
    std::vector<std::string> args{"frame", archive};
    args.insert(args.end(), pose.args.begin(), pose.args.end());
    args.insert(args.end(), {"-o", "frame-out.png", "--force"});
    const auto run = run_res(args, dir.path());
    // A fatal failure leaves only this function; the caller's loop goes on to its next pose.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "frame-out.png\n");
    const Framebuffer saved = read_rgb_png(dir.file("frame-out.png"));
    const Framebuffer drawn = draw_in_process(archive, pose, dir);
    // The sizes are settled first because the loop below indexes the saved pixels by the drawn
    // frame's length.
    ASSERT_EQ(saved.width, drawn.width);
    ASSERT_EQ(saved.height, drawn.height);
    // Counting gives one failure with a total instead of one for each differing pixel.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i) differing += saved.pixels[i] != drawn.pixels[i];
    EXPECT_EQ(differing, 0u) << "pixels differ";
}

TEST(ResFrame, DemoFramesEqualTheProgramsOwnRender) {
    TempDir dir;
    dir.write("two.route",
              "point, 20, 40\npoint, -30, 90\n; Trigger Data BEGINS\n"
              "if\nreached, 1\nthen\nadvance, 1\nif\nreached, 2\nthen\nadvance, 2\n<\n; Trigger Data ENDS\n");
    // Each entry states its pose twice, and a change to the arguments needs the same change in the
    // fields. In the third, the position wraps over 1024 units: -10 becomes 1014 and 1030 becomes
    // 6. The first takes every default, 1280 by 720 from the chase view.
    const Pose poses[] = {
        {.args = {}},
        {.args = {"--size", "320x180", "--cockpit", "--at", "500,420", "--heading", "1.2", "--altitude", "30"},
         .width = 320, .height = 180, .chase = false, .x = 500, .z = 420, .heading = 1.2f, .altitude = 30},
        // Positions and angles outside their ranges wrap as the flight wraps them.
        {.args = {"--size", "400x240", "--at", "-10,1030", "--heading", "-0.5", "--altitude", "12", "--yaw", "8.5",
                  "--pitch", "0.4", "--rotor", "0.7", "--panel", "completion"},
         .width = 400, .height = 240, .x = 1014, .z = 6, .heading = wrap_angle(-0.5f), .altitude = 12,
         .yaw = 8.5f, .pitch = 0.4f, .rotor = 0.7f, .completed = true},
        {.args = {"--size", "640x360", "--route", "two.route", "--panel", "briefing", "--altitude", "160"},
         .width = 640, .height = 360, .altitude = 160, .route = "two.route", .completed = false},
    };
    for (const Pose& pose : poses) {
        // Names the pose's arguments in any failure reported from the helper.
        SCOPED_TRACE(::testing::PrintToString(pose.args));
        expect_same_frame(VH_DEMO_ARCHIVE, pose, dir);
    }
}

TEST(ResFrame, WriterBuiltArchiveFramesEqualTheProgramsOwnRender) {
    TempDir dir;
    ArchiveWriter w;
    FlightArchive{}.add_to(w);
    ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));
    // The second pose is the smallest possible picture, a single pixel, which the layout and the
    // renderer must both survive.
    const Pose poses[] = {
        {.args = {"--size", "200x150", "--altitude", "20", "--pitch", "0.65"},
         .width = 200, .height = 150, .altitude = 20, .pitch = 0.65f},
        {.args = {"--size", "1x1", "--cockpit"}, .width = 1, .height = 1, .chase = false},
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(::testing::PrintToString(pose.args));
        expect_same_frame(dir.file("RESOURCE.RES"), pose, dir);
    }
}

TEST(ResFrame, FailuresOfTheFlightsStartUpAreReported) {
    TempDir dir;
    ArchiveWriter w;
    FlightArchive{}.add_to(w);
    ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));
    // The point lies 400 units from the start, more than the test archive's terrain is wide.
    dir.write("far.route", "point, 0, 400\n; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n<\n"
                           "; Trigger Data ENDS\n");
    // Only the first case names an archive; the others rely on RESOURCE.RES being found in the
    // working folder. The route outside the terrain is reported without a file name in front.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"frame", "missing.res"}, "missing.res: No such file or directory"},
        {{"frame", "--route", "none.route"}, "none.route: No such file or directory"},
        {{"frame", "--route", "far.route"}, "Ponto 1 fora dos limites do terreno"},
        {{"frame", "-o", "no/such/folder.png"}, "no/such/folder.png: No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto run = run_res(c.args, dir.path());
        EXPECT_EQ(run.status, 1) << c.error;
        EXPECT_EQ(run.out, "") << c.error;
        EXPECT_EQ(run.err, c.error + "\n");
    }
}

// The aids as the inspector draws them: each only in its own place, the
// rest of the frame the plain one; the results below the completion panel.
TEST(ResFrame, TheAidsAreDrawnInTheirPlacesOverTheFrame) {
    TempDir dir;
    const std::string archive = VH_DEMO_ARCHIVE;
    const auto picture = [&](std::vector<std::string> options) {
        std::vector<std::string> args{"frame", archive, "--size", "640x360", "-o", "aids.png", "--force"};
        args.insert(args.end(), options.begin(), options.end());
        const auto run = run_res(args, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        return read_rgb_png(dir.file("aids.png"));
    };
    // Both pictures get the same flown time, so that only the cue and the map can make them
    // differ.
    const Framebuffer plain = picture({"--flown", "0"});
    const Framebuffer aided = picture({"--flown", "0", "--cue", "--map", "corner"});
    const PixelRect map = moving_map_area(640, 360, 1, MapSize::Corner);
    const HeadingCueLayout cue = HeadingCueLayout::of(640, 360, 1);
    std::size_t in_map = 0, in_cue = 0;
    for (std::uint32_t y = 0; y < 360; ++y) {
        for (std::uint32_t x = 0; x < 640; ++x) {
            // The map's place is widened by two pixels on each side for the border: with its left
            // edge at 500, columns from 498 on count.
            const bool differs = plain.at(x, y) != aided.at(x, y);
            // The map with its border, and the cue's rows.
            const bool map_place = x + 2 >= map.left && x < map.right + 2 && y + 2 >= map.top && y < map.bottom + 2;
            // The map is tested first, so a pixel in both places counts for the map. The cue owns
            // every row from its top to the bottom of the frame, and one changed pixel elsewhere
            // ends the test.
            if (map_place) in_map += differs;
            else if (y >= cue.top) in_cue += differs;
            else ASSERT_FALSE(differs) << x << "," << y;
        }
    }
    // More than half of the area must change, which a border alone would not achieve.
    EXPECT_GT(in_map, static_cast<std::size_t>(map.right - map.left) * (map.bottom - map.top) / 2);
    EXPECT_GT(in_cue, 200u);

    // The results under the completion panel.
    const Framebuffer results = picture({"--results"});
    const PanelLayout panel = PanelLayout::of(640, 360, 1);
    EXPECT_EQ(results.at(static_cast<std::uint32_t>(panel.left + 2), static_cast<std::uint32_t>(panel.top)), 0x8CAE73u);
    // Top plus height is the first row past the panel, so this looks for the same colour after a
    // gap of four rows.
    EXPECT_EQ(results.at(static_cast<std::uint32_t>(panel.left + 2), static_cast<std::uint32_t>(panel.top + panel.height + 4)),
              0x8CAE73u);

    // 2.5 lies within 1 to 5 and is still refused, as the zoom takes whole numbers only; 6 and -1
    // are just past a limit.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } bad[] = {
        {{"--map", "side"}, "Invalid --map value: side (expected corner or large)"},
        {{"--zoom", "2.5"}, "Invalid --zoom value: 2.5 (expected 1 to 5)"},
        {{"--zoom", "6"}, "Invalid --zoom value: 6 (expected 1 to 5)"},
        {{"--flown", "-1"}, "Invalid --flown value: -1 (expected seconds from 0 to 36000)"},
    };
    for (const auto& c : bad) {
        std::vector<std::string> args{"frame", archive};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = run_res(args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.error + "\n");
    }
}

}  // namespace
}  // namespace vh::test
