#pragma once

#include <cstdint>
#include <optional>

#include "world/terrain.hpp"

namespace vh {

// The flight model's limits, for every part that checks against them.
inline constexpr float kMinAltitude = 2.0f;       // above the ground; resting on it
inline constexpr float kMaxAltitude = 160.0f;
inline constexpr float kAirborneAltitude = 3.0f;  // forward motion only above this
inline constexpr float kMaxSpeed = 45.0f;         // units per second
inline constexpr float kMaxFrameTime = 0.1f;      // the longest frame time integrated, seconds
inline constexpr float kMinOrbitPitch = 0.03f;
inline constexpr float kMaxOrbitPitch = 0.65f;

// Frames per second of the flight, and the time step of one frame where the
// flight runs on fixed steps instead of a clock (the self-test).
inline constexpr std::uint32_t kFramesPerSecond = 60;
inline constexpr float kFrameStep = 1.0f / kFramesPerSecond;

// A position on the ground plane.
struct WorldPoint {
    float x = 0;
    float z = 0;
    bool operator==(const WorldPoint&) const = default;
};

// The helicopter. Heading 0 points along +z; a heading h moves along
// (sin h, cos h). All values single precision.
struct FlightState {
    float x = 0;          // [0, W)
    float z = 0;          // [0, D)
    float y = 0;          // absolute height: ground + altitude
    float heading = 0;    // [0, 2*pi)
    float target_x = 0;   // current objective marker, written by the training
    float target_z = 0;
    float speed = 0;      // [0, kMaxSpeed]
    float altitude = kMinAltitude;  // [kMinAltitude, kMaxAltitude] above the ground
    bool completed = false;  // the training is finished; freezes the flight

    bool operator==(const FlightState&) const = default;
};

struct FlightInput {
    bool forward = false;
    bool brake = false;
    bool turn_left = false;
    bool turn_right = false;
    bool climb = false;
    bool descend = false;

    bool operator==(const FlightInput&) const = default;
};

// The chase camera's orbit around the helicopter.
struct CameraOrbit {
    float yaw = -0.2f;   // added to the heading for the viewing direction
    float pitch = 0.16f;  // elevation above the helicopter, [kMinOrbitPitch, kMaxOrbitPitch]

    bool operator==(const CameraOrbit&) const = default;
};

struct PointerPosition {
    float x = 0;
    float y = 0;
    bool operator==(const PointerPosition&) const = default;
};

// Where every flight starts: 0.45 of the terrain's width along x, 0.35 of
// its depth along z.
WorldPoint start_position(const Terrain& terrain);

// The helicopter resting on the ground at the start position, facing +z.
FlightState place_at_start(const Terrain& terrain);

void step_flight(FlightState& flight, const Terrain& terrain, const FlightInput& input, float dt);

// The autopilot's choice of controls; `landing_leg` is on when only the
// landing remains, `elapsed` the seconds since the flight began.
FlightInput autopilot(const FlightState& flight, bool landing_leg, float elapsed);

// The held states of the four keys that turn the chase camera, named after
// what they do: I raises it, K lowers it, J swings it left, L right.
struct OrbitKeys {
    bool up = false;     // I
    bool left = false;   // J
    bool down = false;   // K
    bool right = false;  // L
};

// Turns the orbit by the held keys, for `dt` seconds (at most a tenth).
void update_orbit_keys(CameraOrbit& orbit, const OrbitKeys& keys, float dt);

// Turns the orbit by a right-button drag. The first frame of a drag only
// records the pointer, so the camera never jumps.
void update_orbit_drag(CameraOrbit& orbit, bool right_button, std::optional<PointerPosition> pointer,
                       bool& dragging, std::optional<PointerPosition>& last_pointer);

}  // namespace vh
