/*
 * Checks the helicopter's motion step, its autopilot and the orbiting camera by calling each
 * function directly on small hand-built states. Flight tests put a state on a synthetic sloped
 * terrain, advance it with key flags and a time step, and compare the result with figures worked
 * out by hand. The functions change the state they are given, so tests that compare outcomes first
 * copy a common start. Autopilot decisions come from a table, while the camera tests carry yaw,
 * pitch and drag state from one call to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/numeric.hpp"
#include "flight/flight.hpp"

namespace vh {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A terrain whose height byte is (column + 3 * row) mod 256, so that every
// move changes the ground under the helicopter.
Terrain ramp_terrain(std::uint32_t w, std::uint32_t d) {
    // Widening one factor to size_t first makes the product 64-bit on 64-bit platforms, where a
    // 32-bit product could wrap.
    std::vector<std::uint8_t> heights(std::size_t{w} * d);
    for (std::uint32_t z = 0; z < d; ++z)
        for (std::uint32_t x = 0; x < w; ++x) heights[x + std::size_t{z} * w] = static_cast<std::uint8_t>(x + 3 * z);
    std::array<std::uint32_t, 256> palette{};
    return Terrain(w, d, std::move(heights), std::vector<std::uint8_t>(std::size_t{w} * d), palette);
}

float ground(const Terrain& t, float x, float z) { return t.sample(x, z).height; }

// Sets y to the sampled ground plus the altitude, the same relation the tests expect after a step.
// Target and completed keep their defaults.
FlightState airborne(const Terrain& t, float x, float z, float heading, float speed, float altitude = 10.0f) {
    FlightState s;
    s.x = x;
    s.z = z;
    s.heading = heading;
    s.speed = speed;
    s.altitude = altitude;
    s.y = ground(t, x, z) + altitude;
    return s;
}

// The order of the six flags must match the field order of FlightInput, because the braces fill it
// by position.
FlightInput keys(bool forward, bool brake, bool left, bool right, bool climb, bool descend) {
    return {forward, brake, left, right, climb, descend};
}

// The start is 45 % across and 35 % down the terrain: 1024 gives 460.8 and 358.4. The first target
// lies 100 further along z, at 458.4. With 256 rows the start is 89.6, and 189.6 would pass the 70
// % limit, so the target is 179.2.
TEST(Flight, PlacesAtStart) {
    const Terrain square = ramp_terrain(1024, 1024);
    const FlightState s = place_at_start(square);
    EXPECT_EQ(s.x, 460.8f);
    EXPECT_EQ(s.z, 358.4f);
    EXPECT_EQ(s.altitude, 2.0f);
    EXPECT_EQ(s.y, ground(square, 460.8f, 358.4f) + 2.0f);
    EXPECT_EQ(s.heading, 0.0f);
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_FALSE(s.completed);
    EXPECT_EQ(s.target_x, 460.8f);
    EXPECT_FLOAT_EQ(s.target_z, 458.4f);

    // On a short terrain the first target stops at 70 % of the rows.
    const FlightState flat = place_at_start(ramp_terrain(1024, 256));
    EXPECT_EQ(flat.z, 89.6f);
    EXPECT_EQ(flat.target_z, 179.2f);
}

TEST(Flight, MovesOnlyAboveThreeUnits) {
    const Terrain t = ramp_terrain(256, 256);
    const FlightInput forward = keys(true, false, false, false, false, false);

    FlightState ground_level = airborne(t, 100, 100, 0, 0, 2.0f);
    step_flight(ground_level, t, forward, 0.1f);
    EXPECT_EQ(ground_level.speed, 0.0f);
    EXPECT_EQ(ground_level.z, 100.0f);

    // Exactly 3 still counts as too low, so the comparison has to be strict; 3.01 below is the
    // first height here that moves.
    FlightState at_three = airborne(t, 100, 100, 0, 0, 3.0f);
    step_flight(at_three, t, forward, 0.1f);
    EXPECT_EQ(at_three.speed, 0.0f);
    EXPECT_EQ(at_three.z, 100.0f);

    FlightState above = airborne(t, 100, 100, 0, 0, 3.01f);
    step_flight(above, t, forward, 0.1f);
    // One tenth of a second adds 2.2 to the speed, a rate of 22 per second. The position then
    // moves by 2.2 * 0.1 = 0.22, so the new speed, not the old one, drives the move.
    EXPECT_FLOAT_EQ(above.speed, 2.2f);
    EXPECT_FLOAT_EQ(above.z, 100.22f);
    EXPECT_EQ(above.x, 100.0f);
    EXPECT_EQ(above.y, ground(t, above.x, above.z) + 3.01f);

    // Turning works on the ground.
    FlightState turning = airborne(t, 100, 100, 0, 0, 2.0f);
    step_flight(turning, t, keys(false, false, false, true, false, false), 0.1f);
    EXPECT_FLOAT_EQ(turning.heading, 0.14f);
}

TEST(Flight, ClampsTheFrameTime) {
    const Terrain t = ramp_terrain(256, 256);
    const FlightInput all = keys(true, false, false, true, true, false);
    const FlightState start = airborne(t, 50, 60, 1.0f, 10.0f);

    // A step of 0.5 must equal one of 0.1, so a long frame cannot throw the helicopter far. The
    // inequality after it proves that the keys really changed the state.
    FlightState tenth = start, half = start;
    step_flight(tenth, t, all, 0.1f);
    step_flight(half, t, all, 0.5f);
    EXPECT_EQ(half, tenth);
    EXPECT_NE(tenth, start);

    // Negative, zero and NaN times must leave the whole state untouched. NaN needs its own case
    // because every ordered comparison with it is false, so a plain clamp can let it through.
    for (float dt : {-0.5f, 0.0f, std::nanf("")}) {
        FlightState s = start;
        step_flight(s, t, all, dt);
        EXPECT_EQ(s, start) << dt;
    }
}

TEST(Flight, WrapsAroundTheTerrain) {
    const Terrain t = ramp_terrain(256, 128);

    // Heading 0 at full speed for a tenth of a second moves z by 4.5.
    FlightState north = airborne(t, 10, 20, 0, 45);
    step_flight(north, t, {}, 0.1f);
    EXPECT_EQ(north.x, 10.0f);
    EXPECT_FLOAT_EQ(north.z, 24.5f);

    // Heading pi/2 points along +x: 255.5 + 4.5 = 260, which wraps to 4 on a width of 256. The
    // height must then be sampled at the wrapped position.
    FlightState east = airborne(t, 255.5f, 20, kPi / 2, 45);
    step_flight(east, t, {}, 0.1f);
    EXPECT_NEAR(east.x, 4.0f, 1e-4f);
    EXPECT_EQ(east.y, ground(t, east.x, east.z) + 10.0f);

    // Heading pi runs towards smaller z: 1 - 4.5 = -3.5, and adding the depth of 128 gives 124.5.
    FlightState south = airborne(t, 10, 1, kPi, 45);
    step_flight(south, t, {}, 0.1f);
    EXPECT_NEAR(south.z, 124.5f, 1e-4f);

    // A step of a millionth below 0 lands on 0, never on the width itself.
    FlightState edge = airborne(t, 0, 20, 3 * kPi / 2, 1e-5f);
    step_flight(edge, t, {}, 0.1f);
    EXPECT_GE(edge.x, 0.0f);
    EXPECT_LT(edge.x, 256.0f);
}

TEST(Flight, KeepsAltitudeSpeedAndHeadingInRange) {
    const Terrain t = ramp_terrain(256, 256);
    // Heading 6.2 is just under a full turn, so the first right turn of 0.14 already crosses the
    // wrap.
    FlightState s = airborne(t, 100, 100, 6.2f, 0);

    for (int i = 0; i < 200; ++i) step_flight(s, t, keys(true, false, false, true, true, false), 0.1f);
    EXPECT_EQ(s.altitude, 160.0f);
    EXPECT_EQ(s.speed, 45.0f);
    EXPECT_GE(s.heading, 0.0f);
    EXPECT_LT(s.heading, kTwoPi);

    // Braking has to stop at 0 rather than go into reverse, and without climb or descend the
    // altitude holds at 160.
    for (int i = 0; i < 200; ++i) step_flight(s, t, keys(false, true, true, false, false, false), 0.1f);
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_EQ(s.altitude, 160.0f);
    EXPECT_GE(s.heading, 0.0f);
    EXPECT_LT(s.heading, kTwoPi);

    // Setting down at speed stops the helicopter as soon as it is at 3 or below.
    s.speed = 30.0f;
    for (int i = 0; i < 100; ++i) {
        // Forward stays pressed during the descent, so the speed is still positive when the
        // helicopter reaches 3 and the step itself must clear it.
        step_flight(s, t, keys(true, false, false, false, false, true), 0.1f);
        if (s.altitude <= 3.0f) {
            EXPECT_EQ(s.speed, 0.0f);
        }
    }
    EXPECT_EQ(s.altitude, 2.0f);
    EXPECT_EQ(s.y, ground(t, s.x, s.z) + 2.0f);

    // Opposite keys cancel.
    const FlightState before = s;
    // At the floor of 2, descending first and clamping before the climb would leave the helicopter
    // higher, so the pair must cancel before the limit applies.
    step_flight(s, t, keys(true, true, true, true, true, true), 0.1f);
    EXPECT_EQ(s, before);
}

// One row of the decision table: the inputs of a single autopilot call and the exact keys it must
// return.
struct AutopilotCase {
    const char* name;
    float target_dx, target_dz;  // target relative to the helicopter at (100, 100)
    float heading, speed, altitude;
    bool landing_leg, completed;
    float elapsed;
    FlightInput expected;
};

TEST(Flight, AutopilotDecisions) {
    // The rows sit on either side of each threshold. In cruise, 23 accelerates, 24 and 26 coast
    // and 26.5 brakes. A heading error of 0.02 is ignored, 0.3 turns while accelerating, and 0.36
    // turns while braking. On the landing leg the close range is strictly under 7: offset (3, 3)
    // is about 4.24 away, so it brakes, and it also descends because 1.5 is slow enough, whereas
    // speed 3 only brakes.
    const AutopilotCase cases[] = {
        // forward, brake, left, right, climb, descend
        {"completed brakes only", 0, 50, 0, 24, 10, false, true, 0.5f, keys(false, true, false, false, false, false)},
        {"at cruise speed", 0, 50, 0, 24, 10, false, false, 5, keys(false, false, false, false, false, false)},
        {"over cruise speed", 0, 50, 0, 26.5f, 10, false, false, 5, keys(false, true, false, false, false, false)},
        {"just within the margin", 0, 50, 0, 26.0f, 10, false, false, 5, keys(false, false, false, false, false, false)},
        {"under cruise speed", 0, 50, 0, 23, 10, false, false, 5, keys(true, false, false, false, false, false)},
        {"climbs in the first second", 0, 50, 0, 0, 2, false, false, 0.5f, keys(true, false, false, false, true, false)},
        {"no climb after it", 0, 50, 0, 0, 2, false, false, 1.0f, keys(true, false, false, false, false, false)},
        {"target behind to the right", 10, -50, 0, 20, 10, false, false, 5, keys(false, true, false, true, false, false)},
        {"target behind to the left", -10, -50, 0, 20, 10, false, false, 5, keys(false, true, true, false, false, false)},
        {"small error still turns", 0, 50, 0.3f, 20, 10, false, false, 5, keys(true, false, true, false, false, false)},
        {"large error brakes", 0, 50, 0.36f, 20, 10, false, false, 5, keys(false, true, true, false, false, false)},
        {"dead band", 0, 50, 0.02f, 20, 10, false, false, 5, keys(true, false, false, false, false, false)},
        {"near a waypoint keeps flying", 0, 5, 0, 20, 10, false, false, 5, keys(true, false, false, false, false, false)},
        {"landing leg approach", 0, 20, 0, 5, 10, true, false, 5, keys(true, false, false, false, false, false)},
        {"landing leg keeps above 3", 0, 20, 0, 5, 3, true, false, 5, keys(true, false, false, false, true, false)},
        {"landing leg over 11", 0, 20, 0, 11.5f, 10, true, false, 5, keys(false, true, false, false, false, false)},
        {"landing leg close and fast", 0, 6.9f, 0, 3, 10, true, false, 5, keys(false, true, false, false, false, false)},
        {"landing leg close and slow", 3, 3, 2, 1.5f, 10, true, false, 5, keys(false, true, false, false, false, true)},
        {"landing leg at seven", 0, 7, 0, 1.5f, 10, true, false, 5, keys(true, false, false, false, false, false)},
    };
    for (const auto& c : cases) {
        FlightState s;
        s.x = 100;
        s.z = 100;
        s.target_x = 100 + c.target_dx;
        s.target_z = 100 + c.target_dz;
        s.heading = c.heading;
        s.speed = c.speed;
        s.altitude = c.altitude;
        s.completed = c.completed;
        EXPECT_EQ(autopilot(s, c.landing_leg, c.elapsed), c.expected) << c.name;
    }
}

TEST(Flight, OrbitKeys) {
    CameraOrbit orbit;
    // The first update brings the start yaw into range.
    update_orbit_keys(orbit, OrbitKeys{}, 0.016f);
    // Even with no key held the update normalises the yaw, so the default of -0.2 becomes 2 pi -
    // 0.2 while the pitch stays at 0.16.
    EXPECT_EQ(orbit.yaw, wrap_angle(-0.2f));
    EXPECT_FLOAT_EQ(orbit.yaw, kTwoPi - 0.2f);
    EXPECT_EQ(orbit.pitch, 0.16f);

    CameraOrbit tenth = orbit, half = orbit;
    // Pitch rises by 0.1 in a tenth of a second, and the 0.5 step is cut to the same length.
    update_orbit_keys(tenth, {.up = true, .right = true}, 0.1f);
    update_orbit_keys(half, {.up = true, .right = true}, 0.5f);
    EXPECT_EQ(half, tenth);
    EXPECT_FLOAT_EQ(tenth.pitch, 0.26f);

    // Far more steps than the limits need: pitch goes from 0.16 to 0.65 in five, and yaw is
    // checked after each one so a brief excursion cannot hide.
    for (int i = 0; i < 100; ++i) {
        update_orbit_keys(orbit, {.up = true, .right = true}, 0.1f);
        EXPECT_GE(orbit.yaw, 0.0f);
        EXPECT_LT(orbit.yaw, kTwoPi);
    }
    EXPECT_EQ(orbit.pitch, 0.65f);
    for (int i = 0; i < 100; ++i) {
        update_orbit_keys(orbit, {.left = true, .down = true}, 0.1f);
        EXPECT_GE(orbit.yaw, 0.0f);
        EXPECT_LT(orbit.yaw, kTwoPi);
    }
    EXPECT_EQ(orbit.pitch, 0.03f);
}

// The caller owns the dragging flag and the last position, and passes both to every call. A press
// only records where it began; later calls turn the camera by the difference from the last
// position.
TEST(Flight, OrbitDragNeverJumps) {
    CameraOrbit orbit{1.0f, 0.3f};
    bool dragging = false;
    std::optional<PointerPosition> last;

    update_orbit_drag(orbit, true, PointerPosition{100, 100}, dragging, last);
    EXPECT_EQ(orbit, (CameraOrbit{1.0f, 0.3f}));
    EXPECT_TRUE(dragging);
    EXPECT_EQ(last, (PointerPosition{100, 100}));

    // Right and down: the yaw falls, the camera rises.
    update_orbit_drag(orbit, true, PointerPosition{110, 105}, dragging, last);
    // Ten units right change the yaw by -10 * 0.008 = -0.08, and five units down change the pitch
    // by 5 * 0.006 = 0.03.
    EXPECT_FLOAT_EQ(orbit.yaw, 1.0f - 0.08f);
    EXPECT_FLOAT_EQ(orbit.pitch, 0.33f);
    EXPECT_EQ(last, (PointerPosition{110, 105}));

    // Releasing keeps the last position; the next press starts a new drag.
    update_orbit_drag(orbit, false, PointerPosition{300, 300}, dragging, last);
    EXPECT_FALSE(dragging);
    EXPECT_EQ(last, (PointerPosition{110, 105}));
    const CameraOrbit released = orbit;
    // Measured from the stored (110, 105), this press would swing the yaw by 290 * 0.008 = 2.32.
    // It must instead only store its own position.
    update_orbit_drag(orbit, true, PointerPosition{400, 400}, dragging, last);
    EXPECT_EQ(orbit, released);

    // A pointer outside the window ends the drag too.
    update_orbit_drag(orbit, true, std::nullopt, dragging, last);
    EXPECT_FALSE(dragging);
    EXPECT_EQ(last, (PointerPosition{400, 400}));

    // A long drag leftwards wraps the yaw; pitch stops at its limits.
    update_orbit_drag(orbit, true, PointerPosition{0, 0}, dragging, last);
    // The first call merely starts a drag at the origin. This one adds 2000 * 0.008 = 16 to the
    // yaw, more than two full turns, so taking off 2 pi once would not bring it into range.
    update_orbit_drag(orbit, true, PointerPosition{-2000, 1000}, dragging, last);
    EXPECT_GE(orbit.yaw, 0.0f);
    EXPECT_LT(orbit.yaw, kTwoPi);
    EXPECT_EQ(orbit.pitch, 0.65f);
}

}  // namespace
}  // namespace vh
