#include <gtest/gtest.h>

#include <vector>

#include "core/numeric.hpp"
#include "training/landing.hpp"
#include "training/track.hpp"

namespace vh {
namespace {

TEST(Landing, GradesByDescentAndDistance) {
    const struct Case {
        float descent, distance;
        LandingGrade grade;
    } cases[] = {
        {0.0f, 0.0f, LandingGrade::Smooth},
        {kSmoothDescent, kSmoothDistance, LandingGrade::Smooth},
        {kSmoothDescent + 0.1f, 0.0f, LandingGrade::Firm},
        {0.0f, kSmoothDistance + 0.1f, LandingGrade::Firm},
        {kFirmDescent, kFirmDistance, LandingGrade::Firm},
        {kFirmDescent + 0.1f, 0.0f, LandingGrade::Hard},
        {0.0f, 11.9f, LandingGrade::Hard},
        {25.0f, 0.0f, LandingGrade::Hard},
    };
    for (const Case& c : cases) EXPECT_EQ(grade_landing(c.descent, c.distance), c.grade) << c.descent << ' ' << c.distance;
    EXPECT_EQ(landing_word(LandingGrade::Smooth), "SUAVE");
    EXPECT_EQ(landing_word(LandingGrade::Hard), "DURA");
    EXPECT_EQ(landing_word_english(LandingGrade::Firm), "firm");
}

TEST(Track, InterpolatesBetweenSamplesAcrossTheEdgesAndTheShortWayRound) {
    const std::vector<TrackSample> track{
        {.time = 1.0f, .x = 10.0f, .z = 20.0f, .altitude = 2.0f, .heading = 0.0f},
        {.time = 2.0f, .x = 20.0f, .z = 40.0f, .altitude = 12.0f, .heading = 1.0f},
        // Across the right and the far edge of a 100 x 50 terrain, heading across 0.
        {.time = 3.0f, .x = 96.0f, .z = 48.0f, .altitude = 12.0f, .heading = kTwoPi - 0.2f},
        {.time = 4.0f, .x = 4.0f, .z = 2.0f, .altitude = 12.0f, .heading = 0.2f},
    };
    // Before the first and after the last sample, those samples.
    EXPECT_EQ(track_at(track, 0.0f, 100, 50), track.front());
    EXPECT_EQ(track_at(track, 9.0f, 100, 50), track.back());
    EXPECT_EQ(track_at(track, 2.0f, 100, 50), track[1]);

    const TrackSample mid = track_at(track, 1.5f, 100, 50);
    EXPECT_FLOAT_EQ(mid.time, 1.5f);
    EXPECT_FLOAT_EQ(mid.x, 15.0f);
    EXPECT_FLOAT_EQ(mid.z, 30.0f);
    EXPECT_FLOAT_EQ(mid.altitude, 7.0f);
    EXPECT_FLOAT_EQ(mid.heading, 0.5f);

    const TrackSample across = track_at(track, 3.5f, 100, 50);
    EXPECT_FLOAT_EQ(across.x, 0.0f);
    EXPECT_FLOAT_EQ(across.z, 0.0f);
    EXPECT_NEAR(across.heading, 0.0f, 1e-5f);

    const TrackSample before_edge = track_at(track, 3.25f, 100, 50);
    EXPECT_FLOAT_EQ(before_edge.x, 98.0f);
    EXPECT_FLOAT_EQ(before_edge.z, 49.0f);
    EXPECT_NEAR(before_edge.heading, kTwoPi - 0.1f, 1e-5f);
}

}  // namespace
}  // namespace vh
