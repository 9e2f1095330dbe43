#pragma once

#include <cstdint>

#include "flight/flight.hpp"
#include "world/terrain.hpp"

namespace vh {

// Where the view is seen from, derived afresh for every frame. Forward is
// (sin, cos) of the direction in the x-z plane and right is (cos, -sin).
// Pitch is not a rotation: it only shifts the horizon row.
struct Camera {
    float direction = 0;  // radians
    float sin_direction = 0;
    float cos_direction = 1;
    float eye_x = 0;       // not wrapped; every terrain lookup wraps
    float eye_z = 0;
    float eye_height = 0;  // absolute
    float horizon = 0;     // screen row, may be fractional or off screen
    float focal = 0;       // pixels

    // 24 units behind the helicopter along heading + yaw, lifted by the
    // orbit's pitch and kept 2.5 above the terrain under the eye.
    static Camera chase(std::uint32_t frame_height, const Terrain& terrain, const FlightState& flight,
                        const CameraOrbit& orbit);
    // At the helicopter itself, looking along the heading.
    static Camera cockpit(std::uint32_t frame_height, const FlightState& flight);
};

}  // namespace vh
