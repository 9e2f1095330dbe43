#include <gtest/gtest.h>

#include "route_fixtures.hpp"
#include "training/run_log.hpp"

namespace vh::run_log_test {
namespace {

// The built-in route from (500, 300): markers at z 345, 390 and 435, the
// landing beside the last.
struct Flight {
    TrainingRoute route = test::parse_route(test::builtin_route()).value();
    FlightState flight = [] {
        FlightState f;
        f.x = 500;
        f.z = 300;
        return f;
    }();
    TrainingState training{route, flight};
    RunLog log;
    float time = 0;

    // Steps of 1/60 s from the current place to z, at `altitude`, ticking
    // the training each step; the objectives confirmed on the way.
    std::vector<std::uint64_t> fly_to(float z, float altitude, float seconds) {
        std::vector<std::uint64_t> confirmed;
        const float from = flight.z, from_altitude = flight.altitude;
        const int steps = static_cast<int>(seconds * 60);
        for (int i = 1; i <= steps; ++i) {
            time += 1.0f / 60;
            const float f = static_cast<float>(i) / static_cast<float>(steps);
            flight.z = from + (z - from) * f;
            flight.altitude = from_altitude + (altitude - from_altitude) * f;
            flight.speed = altitude > 2 ? 20.0f : 0.0f;
            EXPECT_TRUE(training.tick(flight));
            if (const auto k = log.step(time, flight, training)) confirmed.push_back(*k);
        }
        return confirmed;
    }
};

TEST(RunLog, EachLegTimedFromTheConfirmationBefore) {
    Flight f;
    f.flight.altitude = 2;
    EXPECT_EQ(f.fly_to(300, 10, 1.0f), std::vector<std::uint64_t>{});
    EXPECT_EQ(f.fly_to(345, 10, 2.0f), std::vector<std::uint64_t>{1});  // within 12 after 1 + 2 * 33/45 s
    ASSERT_EQ(f.log.legs().size(), 1u);
    EXPECT_NEAR(f.log.legs()[0], 1.0f + 2.0f * 33.0f / 45.0f, 0.02f);
    EXPECT_EQ(f.fly_to(435, 10, 3.0f), (std::vector<std::uint64_t>{2, 3}));
    ASSERT_EQ(f.log.legs().size(), 3u);
    // Marker 2 (z 378 and on) 1.1 s into this stretch, marker 3 (z 423) 1.5 s later.
    EXPECT_NEAR(f.log.legs()[1], 3.0f + 1.1f - f.log.legs()[0], 0.03f);
    EXPECT_NEAR(f.log.legs()[2], 1.5f, 0.03f);
    EXPECT_FALSE(f.log.completed());
    // Down to the ground over a second beside the last marker.
    EXPECT_EQ(f.fly_to(438, 2, 1.0f), std::vector<std::uint64_t>{4});
    EXPECT_TRUE(f.log.completed());
    EXPECT_NEAR(f.log.total(), f.time, 1e-4);
    float sum = 0;
    for (const float leg : f.log.legs()) sum += leg;
    EXPECT_NEAR(sum, f.log.total(), 1e-3);
    // The height lost over the last half second, per second; 3 from the marker.
    ASSERT_TRUE(f.log.landing());
    EXPECT_NEAR(f.log.landing()->descent_rate, 8.0f, 0.3f);
    EXPECT_NEAR(f.log.landing()->distance, 3.0f, 1e-3);
    EXPECT_EQ(f.log.landing()->grade, grade_landing(f.log.landing()->descent_rate, 3.0f));
    // Nothing more once completed.
    const std::size_t samples = f.log.track().size();
    EXPECT_EQ(f.log.step(f.time + 1, f.flight, f.training), std::nullopt);
    EXPECT_EQ(f.log.track().size(), samples);
}

TEST(RunLog, TheTrackKeepsTenSamplesASecondAndEveryConfirmation) {
    Flight f;
    f.flight.altitude = 10;
    f.fly_to(345, 10, 2.0f);
    const auto& track = f.log.track();
    // Twenty samples a tenth apart, and the confirmation's moment.
    EXPECT_GE(track.size(), 20u);
    EXPECT_LE(track.size(), 22u);
    for (std::size_t i = 1; i < track.size(); ++i) {
        EXPECT_GT(track[i].time, track[i - 1].time);
        EXPECT_LE(track[i].time - track[i - 1].time, RunLog::kSampleInterval + 1e-4f);
    }
    EXPECT_TRUE(std::ranges::any_of(track, [&](const TrackSample& s) {
        return std::fabs(s.time - f.log.legs()[0]) < 1e-5f;
    }));
    f.log.clear();
    EXPECT_TRUE(f.log.track().empty());
    EXPECT_TRUE(f.log.legs().empty());
    EXPECT_FALSE(f.log.completed());
}

}  // namespace
}  // namespace vh::run_log_test
