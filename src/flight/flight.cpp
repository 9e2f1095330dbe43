/*
 * Moves the helicopter by one time step, chooses its controls when it flies itself, and turns the
 * chase camera's orbit. All state lives in structs the caller passes in, so nothing is remembered
 * here between calls. In a self-flown frame the autopilot reads the state and the marker in it and
 * returns a FlightInput, which step_flight then applies just as it would a player's.
 */
#include "flight/flight.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/numeric.hpp"

namespace vh {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

constexpr float kTurnRate = 1.4f;      // radians per second
constexpr float kClimbRate = 25.0f;    // units per second
constexpr float kAcceleration = 22.0f; // units per second squared

// Opposite keys held together cancel out to 0.
float axis(bool plus, bool minus) { return static_cast<float>(plus) - static_cast<float>(minus); }

}  // namespace

WorldPoint start_position(const Terrain& terrain) {
    return {0.45f * static_cast<float>(terrain.width()), 0.35f * static_cast<float>(terrain.height())};
}

FlightState place_at_start(const Terrain& terrain) {
    const float d = static_cast<float>(terrain.height());
    const WorldPoint start = start_position(terrain);
    FlightState s;
    s.x = start.x;
    s.z = start.z;
    s.altitude = kMinAltitude;
    s.y = terrain.sample(s.x, s.z).height + kMinAltitude;
    s.heading = 0.0f;
    s.speed = 0.0f;
    s.completed = false;
    // The training moves the marker onto its first waypoint right away.
    s.target_x = s.x;
    // 100 units ahead, but no further than 0.7 of the depth: with a depth of 200 the start is at
    // 70, and the marker goes to 140, not 170.
    s.target_z = std::min(s.z + 100.0f, 0.7f * d);
    return s;
}

void step_flight(FlightState& s, const Terrain& terrain, const FlightInput& in, float dt) {
    // Written so that a NaN frame time counts as 0, like a negative one.
    const float t = dt > kMaxFrameTime ? kMaxFrameTime : (dt > 0.0f ? dt : 0.0f);

    s.heading = wrap_angle(s.heading + axis(in.turn_right, in.turn_left) * kTurnRate * t);
    s.altitude = std::clamp(s.altitude + axis(in.climb, in.descend) * kClimbRate * t, kMinAltitude,
                            kMaxAltitude);

    // Tests the altitude just changed above. Climbing from rest at 60 frames a second gains about
    // 0.42 a frame, giving 2.42, 2.83 and 3.25, so motion can begin in the third frame.
    if (s.altitude > kAirborneAltitude) {
        s.speed = std::clamp(s.speed + axis(in.forward, in.brake) * kAcceleration * t, 0.0f, kMaxSpeed);
        s.x += std::sin(s.heading) * s.speed * t;
        s.z += std::cos(s.heading) * s.speed * t;
        s.x = wrap_float(s.x, static_cast<float>(terrain.width()));
        s.z = wrap_float(s.z, static_cast<float>(terrain.height()));
    } else {
        s.speed = 0.0f;
    }

    // Sampled after the move and the wrap, so the height belongs to the new position.
    s.y = terrain.sample(s.x, s.z).height + s.altitude;
}

FlightInput autopilot(const FlightState& s, bool landing_leg, float elapsed) {
    FlightInput in;
    if (s.completed) {
        in.brake = true;
        return in;
    }

    const float dx = s.target_x - s.x;
    const float dz = s.target_z - s.z;

    // Close to the last marker: stop, then set down.
    if (landing_leg && std::sqrt(dx * dx + dz * dz) < 7.0f) {
        in.brake = true;
        // Descends only once nearly stopped, since dropping to kAirborneAltitude sets the speed to
        // 0 at once.
        in.descend = s.speed < 2.0f;
        return in;
    }

    const float bearing = std::atan2(dx, dz);
    // Shifting by pi around the wrap picks the shorter turn: heading 6.2 and bearing 0.1 differ by
    // -6.1, which becomes about 0.18, a small turn right.
    const float error = wrap_angle(bearing - s.heading + kPi) - kPi;  // [-pi, pi)

    float cruise;
    if (landing_leg) {
        cruise = 9.0f;
        // Climbs again whenever it is too low to move, or it could never reach the marker.
        in.climb = elapsed < 1.0f || s.altitude <= kAirborneAltitude;
    } else {
        cruise = 24.0f;
        in.climb = elapsed < 1.0f;
    }

    if (std::fabs(error) < 0.35f) {
        in.forward = s.speed < cruise;
        in.brake = s.speed > cruise + 2.0f;
    } else {
        in.brake = true;
    }
    // One frame at 60 a second turns about 0.023, less than this dead band is wide, so the
    // correction does not swing from side to side.
    in.turn_left = error < -0.025f;
    in.turn_right = error > 0.025f;
    return in;
}

void update_orbit_keys(CameraOrbit& orbit, const OrbitKeys& keys, float dt) {
    const float t = std::min(dt, kMaxFrameTime);
    orbit.yaw = wrap_angle(orbit.yaw + axis(keys.right, keys.left) * 2.0f * t);
    orbit.pitch = std::clamp(orbit.pitch + axis(keys.up, keys.down) * t, kMinOrbitPitch, kMaxOrbitPitch);
}

void update_orbit_drag(CameraOrbit& orbit, bool right_button, std::optional<PointerPosition> pointer,
                       bool& dragging, std::optional<PointerPosition>& last_pointer) {
    // Losing the pointer ends the drag as releasing the button does. The old position may remain,
    // but it is not used until a new drag has overwritten it.
    if (!right_button || !pointer) {
        dragging = false;
        return;
    }
    if (dragging && last_pointer) {
        orbit.yaw = wrap_angle(orbit.yaw + (last_pointer->x - pointer->x) * 0.008f);
        orbit.pitch =
            std::clamp(orbit.pitch + (pointer->y - last_pointer->y) * 0.006f, kMinOrbitPitch, kMaxOrbitPitch);
    }
    last_pointer = pointer;
    dragging = true;
}

}  // namespace vh
