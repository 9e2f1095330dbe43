#pragma once

#include <optional>

#include "world/terrain.hpp"

namespace vh {

// The helicopter. Heading 0 points along +z; a heading h moves along
// (sin h, cos h). All values single precision.
struct FlightState {
    float x = 0;          // [0, W)
    float z = 0;          // [0, D)
    float y = 0;          // absolute height: ground + altitude
    float heading = 0;    // [0, 2*pi)
    float target_x = 0;   // current objective marker, written by the training
    float target_z = 0;
    float speed = 0;      // [0, 45]
    float altitude = 2;   // [2, 160] above the ground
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
    float pitch = 0.16f;  // elevation above the helicopter, [0.03, 0.65]

    bool operator==(const CameraOrbit&) const = default;
};

struct PointerPosition {
    float x = 0;
    float y = 0;
    bool operator==(const PointerPosition&) const = default;
};

FlightState place_at_start(const Terrain& terrain);

void step_flight(FlightState& flight, const Terrain& terrain, const FlightInput& input, float dt);

// The autopilot's choice of controls; `landing_leg` is on when only the
// landing remains, `elapsed` the seconds since the flight began.
FlightInput autopilot(const FlightState& flight, bool landing_leg, float elapsed);

void update_orbit_keys(CameraOrbit& orbit, bool i, bool j, bool k, bool l, float dt);

// Turns the orbit by a right-button drag. The first frame of a drag only
// records the pointer, so the camera never jumps.
void update_orbit_drag(CameraOrbit& orbit, bool right_button, std::optional<PointerPosition> pointer,
                       bool& dragging, std::optional<PointerPosition>& last_pointer);

}  // namespace vh
