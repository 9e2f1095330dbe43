// The frame and the panels read a running training.

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

#include <gtest/gtest.h>

#include "render/frame.hpp"
#include "render/hud.hpp"
#include "render/panel.hpp"
#include "render/view.hpp"
#include "render_fixtures.hpp"
#include "training/route.hpp"
#include "training/training.hpp"

namespace vh::test {
namespace {

// Three waypoints and a landing, so four objectives from three point lines. Each trigger moves on
// from its own objective, and only landing at the fourth finishes the training.
constexpr std::string_view kRoute =
    "point, 0, 45\npoint, 0, 90\npoint, 0, 135\n"
    "; trigger data begins\n"
    "if\nreached, 1\nthen\nadvance, 1\n"
    "if\nreached, 2\nthen\nadvance, 2\n"
    "if\nreached, 3\nthen\nadvance, 3\n"
    "if\nlanded, 4\nthen\nfinish, 4\n"
    "<\n; trigger data ends\n";

// Takes one training through its five stages, four objectives and then completion. At each stage
// the whole frame is compared with one put together from render_view, draw_hud and draw_panel.
TEST(Frame, HudAndPanelsFollowTheTrainingAsItProgresses) {
    const auto route = parse_training_route({reinterpret_cast<const std::uint8_t*>(kRoute.data()), kRoute.size()});
    ASSERT_TRUE(route) << route.error();
    std::mt19937_64 rng(3);
    const Terrain terrain = hilly_terrain(256, 256, rng);
    FlightState flight;
    flight.x = 100;
    flight.z = 50;
    flight.y = 80;
    flight.altitude = 5;
    TrainingState training(*route, flight);

    // Indexed by stage. Only the start of the line is compared, because the distance that follows
    // depends on where the route puts its marker.
    const char* const status[] = {"PONTO 1/4", "PONTO 2/4", "PONTO 3/4", "POUSO  DIST", "TREINAMENTO CONCLUIDO  4/4"};
    for (int stage = 0; stage < 5; ++stage) {
        const TrainingProgress progress = TrainingProgress::of(training);
        EXPECT_EQ(progress.waypoints, 3u);
        EXPECT_EQ(progress.current, static_cast<std::uint64_t>(stage));
        EXPECT_TRUE(progress.has_landing);
        EXPECT_TRUE(hud_status_line(flight, progress).view().starts_with(status[stage])) << stage;

        // draw_frame is the view and the HUD of this progress.
        Framebuffer frame(320, 240), expected(320, 240);
        draw_frame(frame, 1, terrain, flight, training, std::nullopt);
        render_view(expected, terrain, flight, std::nullopt);
        draw_hud(expected, 1, flight, progress);
        EXPECT_TRUE(same_pixels(expected, frame)) << stage;
        // With a screen panel: the same frame, the panel over it.
        for (const bool completed : {false, true}) {
            // The panel goes onto a copy, so that the second pass starts again from a frame
            // without one.
            Framebuffer with_panel(320, 240), expected_panel = expected;
            draw_frame(with_panel, 1, terrain, flight, training, std::nullopt,
                       completed ? ScreenPanel::Completion : ScreenPanel::Briefing);
            draw_panel(expected_panel, 1, progress, completed);
            EXPECT_TRUE(same_pixels(expected_panel, with_panel)) << stage;
        }

        // On to the next objective: over the marker in flight, then landed.
        flight.x = flight.target_x;
        flight.z = flight.target_z;
        // Being over the marker is enough for a waypoint, but the landing also needs the
        // helicopter low and stopped.
        if (stage == 3) {
            flight.altitude = 2;
            flight.speed = 0;
        }
        // The tick must bring in the next target, which the following pass flies to. It is
        // expected to return true after completion as well.
        ASSERT_TRUE(training.tick(flight));
    }
}

}  // namespace
}  // namespace vh::test
