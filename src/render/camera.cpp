/*
 * Derives the eye's place, direction, horizon row and focal length from the flight state, either
 * behind the helicopter or at it. Both ways scale the horizon and focal length by the frame's
 * height, so the picture keeps its proportions at any size.
 */
#include "render/camera.hpp"

#include <cmath>

#include "render/view_constants.hpp"

namespace vh {

Camera Camera::chase(std::uint32_t frame_height, const Terrain& terrain, const FlightState& flight,
                     const CameraOrbit& orbit) {
    const float h = static_cast<float>(frame_height);
    Camera cam;
    cam.direction = flight.heading + orbit.yaw;
    cam.sin_direction = std::sin(cam.direction);
    cam.cos_direction = std::cos(cam.direction);
    cam.eye_x = flight.x - kChaseDistance * cam.sin_direction;
    cam.eye_z = flight.z - kChaseDistance * cam.cos_direction;
    const float lifted = flight.y + kEyeLift + kChaseDistance * std::tan(orbit.pitch);
    const float clear = terrain.sample(cam.eye_x, cam.eye_z).height + kGroundClearance;
    // fmax takes whichever is a number, so an eye height that is not a
    // number falls back to the clearance above the ground.
    cam.eye_height = std::fmax(lifted, clear);
    // The horizon moves up by as many pixels as the extra eye height spans at kChaseDistance. This
    // keeps the helicopter on the same row whether pitch or the ground clearance raised the eye.
    cam.horizon = kChaseHorizonFactor * h - (cam.eye_height - flight.y - kEyeLift) * kFocalFactor * h / kChaseDistance;
    cam.focal = kFocalFactor * h;
    return cam;
}

Camera Camera::cockpit(std::uint32_t frame_height, const FlightState& flight) {
    const float h = static_cast<float>(frame_height);
    Camera cam;
    cam.direction = flight.heading;
    cam.sin_direction = std::sin(cam.direction);
    cam.cos_direction = std::cos(cam.direction);
    cam.eye_x = flight.x;
    cam.eye_z = flight.z;
    cam.eye_height = flight.y;
    cam.horizon = kCockpitHorizonFactor * h;
    cam.focal = kFocalFactor * h;
    return cam;
}

}  // namespace vh
