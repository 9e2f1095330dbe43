#include <gtest/gtest.h>

#include <vector>

#include "route_fixtures.hpp"
#include "training/confirmed_training.hpp"
#include "training/flight_record.hpp"
#include "training/flight_replay.hpp"

namespace vh {
namespace {

// Two attempts: the first confirms objective 1 and is restarted at 2.0 s,
// the second confirms 1 and 2 at once and completes at 1.5 s of its flight.
FlightReplay two_attempts() {
    const auto rows = parse_flight_record(
        "time,x,z,altitude,heading,speed,objective,event\n"
        "0.500,10.000,20.000,2.000,0.000,0.000,0,\n"
        "1.000,10.000,30.000,12.000,0.000,20.000,1,confirmed 1\n"
        "2.000,10.000,50.000,12.000,1.000,20.000,1,\n"
        "0.250,10.000,20.000,2.000,0.000,0.000,0,restart\n"
        "1.500,90.000,20.000,4.000,6.000,10.000,2,confirmed 1;confirmed 2;completed\n");
    EXPECT_TRUE(rows) << rows.error();
    FlightReplay replay;
    for (const FlightRecordRow& row : *rows) replay.add(row);
    return replay;
}

TEST(FlightReplay, AttemptsFollowOneAnotherOnOneClock) {
    const FlightReplay replay = two_attempts();
    EXPECT_FLOAT_EQ(replay.duration(), 3.5f);
    EXPECT_EQ(replay.events(), (std::vector<ReplayEvent>{
                                   {1.0f, ReplayEventKind::Confirmed, 1},
                                   {2.0f, ReplayEventKind::Restart, 0},
                                   {3.5f, ReplayEventKind::Confirmed, 1},
                                   {3.5f, ReplayEventKind::Confirmed, 2},
                                   {3.5f, ReplayEventKind::Completed, 2},
                               }));
    const struct Case {
        float time;
        float x, z, altitude;
        std::uint64_t objective;
        bool completed;
        float attempt_time;
    } cases[] = {
        // Before the first row, the first row.
        {0.0f, 10, 20, 2, 0, false, 0.0f},
        // Halfway between two rows; the objective is the earlier row's.
        {0.75f, 10, 25, 7, 0, false, 0.75f},
        {1.5f, 10, 40, 12, 1, false, 1.5f},
        // The first attempt's end holds until the next attempt's first row.
        {2.1f, 10, 50, 12, 1, false, 2.0f},
        // The second attempt, across the terrain's edge (100 wide).
        {2.25f, 10, 20, 2, 0, false, 0.25f},
        {2.875f, 0, 20, 3, 0, false, 0.875f},
        {3.5f, 90, 20, 4, 2, true, 1.5f},
        {9.0f, 90, 20, 4, 2, true, 1.5f},
    };
    for (const Case& c : cases) {
        const ReplayMoment m = replay.at(c.time, 100, 100);
        EXPECT_NEAR(m.sample.x, c.x, 1e-4) << c.time;
        EXPECT_NEAR(m.sample.z, c.z, 1e-4) << c.time;
        EXPECT_NEAR(m.sample.altitude, c.altitude, 1e-4) << c.time;
        EXPECT_EQ(m.objective, c.objective) << c.time;
        EXPECT_EQ(m.completed, c.completed) << c.time;
        EXPECT_NEAR(m.attempt_time, c.attempt_time, 1e-5) << c.time;
    }
}

// The training of a moment is the one the rules reach: every objective up
// to it confirmed, the marker on the next, complete at the end.
TEST(ConfirmedTraining, StandsWhereTheConfirmationsLeftIt) {
    const auto route = test::parse_route(test::builtin_route());
    ASSERT_TRUE(route) << route.error();
    FlightState start;
    start.x = 500;
    start.z = 300;
    const struct Case {
        std::uint64_t objectives;
        std::uint64_t current;
        float target_z;
        bool completed;
    } cases[] = {
        {0, 0, 345, false}, {1, 1, 390, false}, {2, 2, 435, false},
        {3, 3, 435, false},  // only the landing remains
        {4, 4, 435, true},   {9, 4, 435, true},
    };
    for (const Case& c : cases) {
        FlightState flight;
        flight.x = 123;  // the flight's own place is not touched
        const TrainingState training = confirmed_training(*route, start, c.objectives, flight);
        EXPECT_EQ(training.current(), c.current) << c.objectives;
        EXPECT_EQ(flight.target_x, 500.0f) << c.objectives;
        EXPECT_EQ(flight.target_z, c.target_z) << c.objectives;
        EXPECT_EQ(flight.completed, c.completed) << c.objectives;
        EXPECT_EQ(flight.x, 123.0f);
        EXPECT_EQ(training.positions().front().z, 345.0f);
    }
}

}  // namespace
}  // namespace vh
