/*
 * Runs a training over a route and checks when objectives are confirmed, what is written to the
 * flight state, and which errors the rules can give. A TrainingState is built from a route and a
 * flight state; the tests then move the helicopter by setting fields and call tick, which
 * evaluates the rules against that position and updates the target and the completed flag. Most
 * tests place the helicopter by hand at chosen distances and heights. The last one lets the
 * autopilot fly whole routes over hilly terrain, with the flight step and the training tick taking
 * turns.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "flight/flight.hpp"
#include "route_fixtures.hpp"
#include "training/training.hpp"

namespace vh {
namespace {

// The built-in route flown from (500, 300): waypoints at z 345, 390, 435.
class Training : public ::testing::Test {
protected:
    void SetUp() override {
        auto parsed = test::parse_route(test::builtin_route());
        ASSERT_TRUE(parsed) << parsed.error();
        // The route is moved into the fixture, where a test may change its points, rules and
        // landing flag before it starts a training.
        route = std::move(*parsed);
        flight.x = 500;
        flight.z = 300;
        flight.completed = true;  // cleared by the training
    }

    // Starts a training from (500, 300).
    TrainingState start() {
        // The markers are the route's offsets added to the position the flight has at
        // construction. Earlier cases may have moved the helicopter, so it goes back first;
        // otherwise the markers would shift along with it.
        flight.x = 500;
        flight.z = 300;
        return TrainingState(route, flight);
    }

    // Puts the helicopter at (x, z) with the given height above ground and speed.
    void place(float x, float z, float altitude, float speed = 0) {
        // Only these four fields change. The target and the completed flag keep what the training
        // last wrote, so they can be checked after a move.
        flight.x = x;
        flight.z = z;
        flight.altitude = altitude;
        flight.speed = speed;
    }

    void tick(TrainingState& training) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller runs
        // on after an unexpected error.
        const Status status = training.tick(flight);
        ASSERT_TRUE(status) << status.error();
    }

    // Flies over every waypoint in order.
    void confirm_waypoints(TrainingState& training) {
        // One tick over each marker is enough: height 10 is above the limit of 3, and the distance
        // is zero.
        for (const WorldPoint& p : training.positions()) {
            place(p.x, p.z, 10, 20);
            tick(training);
        }
    }

    TrainingRoute route;
    FlightState flight;
};

TEST_F(Training, StartsOnTheFirstWaypoint) {
    const TrainingState training = start();
    EXPECT_EQ(training.positions(), (std::vector<WorldPoint>{{500, 345}, {500, 390}, {500, 435}}));
    EXPECT_EQ(training.current(), 0u);
    EXPECT_TRUE(training.has_landing());
    // Three waypoints and the landing. current() counts confirmed objectives from zero, while the
    // rules number them from one.
    EXPECT_EQ(training.objective_total(), 4u);
    EXPECT_FALSE(training.landing_leg());
    EXPECT_EQ(flight.target_x, 500.0f);
    EXPECT_EQ(flight.target_z, 345.0f);
    EXPECT_FALSE(flight.completed);
}

TEST_F(Training, RefusesAPassOnTheGround) {
    TrainingState training = start();
    // The helicopter is exactly on the marker, so its height of 2, that of standing on the ground,
    // is the only reason to refuse.
    place(500, 345, 2.0f, 0);
    tick(training);
    EXPECT_EQ(training.current(), 0u);
    EXPECT_EQ(flight.target_z, 345.0f);
}

TEST_F(Training, RefusesAPassOutOfOrder) {
    TrainingState training = start();
    // Markers 2 and 3 are passed correctly while marker 1 is still open. Neither may be confirmed,
    // nor remembered for later.
    place(500, 390, 10, 20);
    tick(training);
    place(500, 435, 10, 20);
    tick(training);
    EXPECT_EQ(training.current(), 0u);
    EXPECT_EQ(flight.target_z, 345.0f);
}

TEST_F(Training, ConfirmsOneWaypointOnce) {
    TrainingState training = start();
    // The place is 5 units off on both axes, about 7.1 from the marker, and so within the radius.
    // The repeated ticks below stay near marker 1 but 50 units short of marker 2 in z, so nothing
    // further may be confirmed.
    place(505, 340, 10, 20);
    tick(training);
    EXPECT_EQ(training.current(), 1u);
    EXPECT_EQ(flight.target_x, 500.0f);
    EXPECT_EQ(flight.target_z, 390.0f);
    for (int i = 0; i < 3; ++i) tick(training);
    EXPECT_EQ(training.current(), 1u);
    EXPECT_EQ(flight.target_z, 390.0f);
}

TEST_F(Training, HeightAndRadiusBoundaries) {
    // The height must be more than 3, while the distance may be exactly 12. The diagonal case is 9
    // off on each axis, about 12.7 in all, so a test of the axes one by one would wrongly accept
    // it. Height takes no part in the distance, as the case at 160 shows.
    struct Case {
        const char* name;
        float dx, dz, altitude;
        bool confirmed;
    } cases[] = {
        {"at exactly 3", 0, 0, 3.0f, false},
        {"just above 3", 0, 0, 3.01f, true},
        {"at exactly 12", 12, 0, 10, true},
        {"beyond 12 diagonally", 9, -9, 10, false},
        {"beyond 12", 0, -12.01f, 10, false},
        {"height does not count", 0, 11, 160, true},
    };
    for (const auto& c : cases) {
        // Each case gets a new training, as a confirmed waypoint would leave the next case aiming
        // at the second marker.
        TrainingState training = start();
        place(500 + c.dx, 345 + c.dz, c.altitude, 10);
        tick(training);
        EXPECT_EQ(training.current(), c.confirmed ? 1u : 0u) << c.name;
    }
}

TEST_F(Training, DistancesDoNotWrap) {
    route.points = {{-495, 0}};
    // Points, rules and landing flag have to agree, so with one point left the other waypoint
    // rules and the landing rule go too.
    route.rules = test::first_rules(route.rules, 1);
    route.has_landing = false;
    TrainingState training = start();
    ASSERT_EQ(training.positions()[0], (WorldPoint{5, 300}));
    // 1019 is 10 units from the marker across the edge of a 1024-wide world.
    place(1019, 300, 10, 10);
    tick(training);
    EXPECT_EQ(training.current(), 0u);
    // From x 0 the marker at x 5 is 5 units away directly, which shows that the refusal above came
    // from the distance and not from the shortened route.
    place(0, 300, 10, 10);
    tick(training);
    EXPECT_EQ(training.current(), 1u);
}

TEST_F(Training, LandsBesideTheLastWaypoint) {
    TrainingState training = start();
    confirm_waypoints(training);
    EXPECT_EQ(training.current(), 3u);
    EXPECT_TRUE(training.landing_leg());
    // The landing has no marker of its own: the target stays on the last waypoint, and the
    // distance is measured from there.
    EXPECT_EQ(flight.target_z, 435.0f);
    EXPECT_FALSE(flight.completed);

    // Each attempt breaks one of the three landing conditions: speed exactly zero, height at the
    // resting 2, and at most 12 units from the last marker. Even a speed of 1e-6 counts as moving,
    // and a hover at 2.5 is too high.
    struct Attempt {
        const char* name;
        float dx, altitude, speed;
    } refused[] = {
        {"still moving", 0, 2, 0.5f},
        {"just moving", 0, 2, 1e-6f},
        {"hovering", 0, 2.5f, 0},
        {"too far", 12.5f, 2, 0},
    };
    // The same training serves all the attempts, since a refused one must leave the objective open
    // for the next.
    for (const auto& a : refused) {
        place(500 + a.dx, 435, a.altitude, a.speed);
        tick(training);
        EXPECT_EQ(training.current(), 3u) << a.name;
        EXPECT_FALSE(flight.completed) << a.name;
    }

    // Standing still at exactly 12 units is accepted, so the radius includes its edge here as it
    // does for waypoints.
    place(512, 435, 2, 0);
    tick(training);
    EXPECT_EQ(training.current(), 4u);
    EXPECT_TRUE(flight.completed);
    EXPECT_EQ(flight.target_z, 435.0f);
}

TEST_F(Training, RouteWithoutLandingCompletesOnTheLastWaypoint) {
    // The landing rule is the last of the four. Dropping it together with the flag keeps one rule
    // for each objective.
    route.rules = test::first_rules(route.rules, route.rules.rules().size() - 1);
    route.has_landing = false;
    TrainingState training = start();
    confirm_waypoints(training);
    EXPECT_EQ(training.current(), 3u);
    EXPECT_TRUE(flight.completed);
    // current() is 3 here as it is on a landing leg, so the count alone does not tell the two
    // apart; the route's landing flag decides.
    EXPECT_FALSE(training.landing_leg());
}

TEST_F(Training, RestartClearsAllProgress) {
    // Copied before the first training touches it, so it holds the start position but also a
    // completed flag that is still set.
    const FlightState start = flight;
    auto training = std::make_unique<TrainingState>(route, flight);
    confirm_waypoints(*training);
    place(500, 435, 2, 0);
    tick(*training);
    ASSERT_TRUE(flight.completed);

    // The position has to be restored before the new training is built, because the markers are
    // placed from it. The new training then clears the completed flag and aims at marker 1 again.
    flight = start;
    training = std::make_unique<TrainingState>(route, flight);
    EXPECT_EQ(training->current(), 0u);
    EXPECT_FALSE(flight.completed);
    EXPECT_EQ(flight.target_z, 345.0f);
    place(500, 345, 10, 10);
    tick(*training);
    EXPECT_EQ(training->current(), 1u);
}

using test::op;

TEST_F(Training, HandlerErrors) {
    // Rules built by hand, as a script that did not pass the route checks;
    // the helicopter is over the first waypoint, in flight.
    const test::Op advance1 = op("advance", {"1"}, 9);
    struct Case {
        const char* name;
        test::Op condition;
        test::Op action;
        std::string message;
    } cases[] = {
        {"no argument", op("reached", {}, 5), advance1, "line 5 (reached): expected one waypoint number"},
        {"two arguments", op("reached", {"1", "2"}, 5), advance1, "line 5 (reached): expected one waypoint number"},
        {"waypoint 0", op("reached", {"0"}, 5), advance1, "line 5 (reached): unknown waypoint: 0"},
        {"beyond the objectives", op("reached", {"5"}, 5), advance1, "line 5 (reached): unknown waypoint: 5"},
        {"not a number", op("reached", {"one"}, 5), advance1, "line 5 (reached): unknown waypoint: one"},
        {"unknown condition", op("over", {"1"}, 5), advance1, "line 5 (over): unknown training condition: over"},
        {"landed at a waypoint", op("landed", {"1"}, 5), advance1, "line 5 (landed): unknown training condition: landed"},
        {"action out of sequence", op("reached", {"1"}, 5), op("advance", {"2"}, 9),
         "line 9 (advance): objective 2 is out of sequence"},
        {"finish at a waypoint", op("reached", {"1"}, 5), op("finish", {"1"}, 9),
         "line 9 (finish): unknown training action: finish"},
        {"unknown action", op("reached", {"1"}, 5), op("explode", {"1"}, 9),
         "line 9 (explode): unknown training action: explode"},
        {"action argument first", op("reached", {"1"}, 5), op("explode", {"9"}, 9),
         "line 9 (explode): unknown waypoint: 9"},
    };
    for (const auto& c : cases) {
        route.rules = test::script_of_rules({{{{TriggerConnector::And, c.condition}}, c.action}});
        TrainingState training = start();
        // The helicopter is over marker 1 in flight, so a correct condition is true and the faulty
        // action is reached.
        place(500, 345, 10, 10);
        const Status status = training.tick(flight);
        ASSERT_FALSE(status) << c.name;
        EXPECT_EQ(status.error(), c.message) << c.name;
    }

    // A condition for another objective is false before its name is looked at.
    route.rules = test::script_of_rules({{{{TriggerConnector::And, op("over", {"2"}, 5)}}, advance1}});
    TrainingState training = start();
    EXPECT_TRUE(training.tick(flight));
}

TEST_F(Training, LandingObjectiveErrors) {
    // Three waypoint rules, then a rule about the landing objective; the
    // helicopter flies over the three waypoints and sets down beside the last.
    struct Case {
        const char* name;
        test::Op condition, action;
        bool has_landing;
        std::string message;
    } cases[] = {
        {"reached for the landing", op("reached", {"4"}, 23), op("finish", {"4"}, 25), true,
         "line 23 (reached): missing training objective position"},
        {"advance for the landing", op("landed", {"4"}, 23), op("advance", {"4"}, 25), true,
         "line 25 (advance): unknown training action: advance"},
        {"landing in a route without one", op("landed", {"4"}, 23), op("finish", {"4"}, 25), false,
         "line 23 (landed): unknown waypoint: 4"},
    };
    // Taken before the loop, which replaces the route's rules in each case.
    const TriggerScript waypoint_rules = test::first_rules(route.rules, 3);
    for (const auto& c : cases) {
        route.rules = waypoint_rules;
        test::add_rules(route.rules, {{{{TriggerConnector::And, c.condition}}, c.action}});
        route.has_landing = c.has_landing;
        TrainingState training = start();
        Status status;
        // Three passes at height 10 confirm the waypoints; the fourth step sets down on the last
        // marker at height 2 with no speed, so a landing condition can be true.
        for (const auto& [z, altitude] : {std::pair{345.0f, 10.0f}, {390.0f, 10.0f}, {435.0f, 10.0f}, {435.0f, 2.0f}}) {
            place(500, z, altitude, 0);
            status = training.tick(flight);
            // Stopping at the first error keeps it in status; a later tick would overwrite it.
            if (!status) break;
        }
        ASSERT_FALSE(status) << c.name;
        EXPECT_EQ(status.error(), c.message) << c.name;
    }

    // A landing objective with no waypoint to land beside.
    route.points.clear();
    // With no points the landing is objective 1. The number is therefore known, and what fails is
    // the missing last waypoint to measure from.
    route.rules = test::script_of_rules({{{{TriggerConnector::And, op("landed", {"1"}, 3)}}, op("finish", {"1"}, 5)}});
    route.has_landing = true;
    TrainingState empty = start();
    EXPECT_EQ(empty.tick(flight).error(), "line 3 (landed): missing training objective position");
}

// A terrain with hills, so that the height under the helicopter changes
// all the way.
Terrain hills(std::uint32_t size) {
    // Widening size first makes the product a std::size_t, so it cannot wrap in 32 bits. Cells are
    // stored row by row, x + z * size, and the heights stay between 10 and 210, which fits a byte.
    std::vector<std::uint8_t> heights(std::size_t{size} * size);
    for (std::uint32_t z = 0; z < size; ++z)
        for (std::uint32_t x = 0; x < size; ++x)
            heights[x + std::size_t{z} * size] =
                static_cast<std::uint8_t>(110 + 50 * std::sin(x * 0.05) + 50 * std::cos(z * 0.07));
    return Terrain(size, size, std::move(heights), std::vector<std::uint8_t>(std::size_t{size} * size),
                   std::array<std::uint32_t, 256>{});
}

TEST(TrainingFlight, AutopilotFliesTheWholeRoute) {
    const Terrain terrain = hills(512);
    const std::string routes[] = {
        "point, 0, 45\npoint, 0, 90\npoint, 0, 135\n" + test::route_rules(3, true),
        // A bend, and a last marker behind the start: the autopilot has to
        // turn back and forth.
        "point, 0, 45\npoint, 40, 90\npoint, -10, 135\npoint, 30, -60\n" + test::route_rules(4, true),
    };
    for (const auto& text : routes) {
        const auto route = test::parse_route(text);
        ASSERT_TRUE(route) << route.error();
        FlightState flight = place_at_start(terrain);
        TrainingState training(*route, flight);
        const float dt = 1.0f / 60.0f;
        float elapsed = 0;
        std::uint64_t last = 0;
        int frame = 0;
        // At 60 frames a second this allows 120 seconds of flight, so an autopilot that never
        // arrives ends the loop and fails the check below instead of hanging.
        for (; frame < 60 * 120 && !flight.completed; ++frame) {
            // The autopilot steers by the target and landing leg left by the previous tick; the
            // flight then moves, and the training judges the new position.
            step_flight(flight, terrain, autopilot(flight, training.landing_leg(), elapsed), dt);
            const Status status = training.tick(flight);
            ASSERT_TRUE(status) << status.error();
            // Progress never goes back, and one tick confirms at most one objective, even where
            // two conditions might hold at once.
            ASSERT_GE(training.current(), last);
            ASSERT_LE(training.current(), last + 1);
            last = training.current();
            elapsed += dt;
        }
        EXPECT_TRUE(flight.completed) << "objective " << training.current() << " after " << frame << " frames";
        EXPECT_EQ(training.current(), route->points.size() + 1);
        EXPECT_EQ(flight.altitude, 2.0f);
        EXPECT_EQ(flight.speed, 0.0f);
        const WorldPoint& last_point = training.positions().back();
        EXPECT_LE(std::hypot(flight.x - last_point.x, flight.z - last_point.z), 12.0f);
        // The world height is compared exactly: standing on the ground means the terrain height
        // under the helicopter plus 2.
        EXPECT_EQ(flight.y, terrain.sample(flight.x, flight.z).height + 2.0f);
        // Once complete the autopilot only brakes.
        EXPECT_EQ(autopilot(flight, training.landing_leg(), elapsed), (FlightInput{false, true, false, false, false, false}));
    }
}

}  // namespace
}  // namespace vh
