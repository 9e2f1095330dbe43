// The poses whose whole frames the drawing benchmarks time, natively
// (bench_render) and in the browser's engine (the WebAssembly bench): the
// start-up's flight seen cruising towards the hills, on the ground, at a
// near mountain, from the highest altitude and from the cockpit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/flight_context.hpp"
#include "flight/flight.hpp"
#include "render/frame.hpp"
#include "render/view.hpp"
#include "world/terrain.hpp"

namespace vh::bench {

// One pose of a whole frame. The training the HUD reads is the start-up's.
struct Pose {
    FlightState flight;
    std::optional<CameraOrbit> orbit;  // none: the cockpit view
    ScreenPanel panel = ScreenPanel::None;
};

constexpr CameraOrbit kCruiseOrbit{6.08f, 0.16f};

// Cruising at 12 above the ground from the start, towards the hills.
inline FlightState cruising(const Terrain& terrain) {
    FlightState f = place_at_start(terrain);
    f.altitude = 12.0f;
    f.heading = 0.35f;
    f.speed = 24.0f;
    f.y = terrain.sample(f.x, f.z).height + f.altitude;
    return f;
}

inline Pose cruise(const FlightContext& start) { return {cruising(start.terrain), kCruiseOrbit, ScreenPanel::Briefing}; }

// As the program starts: on the ground, the briefing panel over the view.
inline Pose start_on_ground(const FlightContext& start) { return {start.flight, start.orbit, ScreenPanel::Briefing}; }

// The highest point of the terrain, 45 units ahead, flown at low height:
// its slope fills the view.
inline Pose near_mountain(const FlightContext& start) {
    const Terrain& terrain = start.terrain;
    const std::vector<std::uint8_t>& heights = terrain.heights();
    const auto peak = static_cast<std::uint32_t>(std::max_element(heights.begin(), heights.end()) - heights.begin());
    FlightState f = start.flight;
    const float depth = static_cast<float>(terrain.height());
    f.x = static_cast<float>(peak % terrain.width()) + 0.5f;
    f.z = std::fmod(static_cast<float>(peak / terrain.width()) + 0.5f - 45.0f + depth, depth);
    f.heading = 0.0f;  // along +z, at the peak
    f.altitude = 4.0f;
    f.speed = 20.0f;
    f.y = terrain.sample(f.x, f.z).height + f.altitude;
    return {f, start.orbit, ScreenPanel::None};
}

// The ceiling, the camera as low over the helicopter as it goes: the view
// reaches out to the horizon.
inline Pose highest_altitude(const FlightContext& start) {
    FlightState f = cruising(start.terrain);
    f.altitude = 160.0f;
    f.y = start.terrain.sample(f.x, f.z).height + f.altitude;
    return {f, CameraOrbit{kCruiseOrbit.yaw, 0.03f}, ScreenPanel::None};
}

inline Pose cockpit(const FlightContext& start) { return {cruising(start.terrain), std::nullopt, ScreenPanel::None}; }

struct NamedPose {
    std::string_view name;
    Pose (*pose_of)(const FlightContext&);
};

// Every pose, by the name the benchmarks report it under.
inline constexpr NamedPose kPoses[] = {
    {"cruise", cruise},
    {"start_on_ground", start_on_ground},
    {"near_mountain", near_mountain},
    {"highest_altitude", highest_altitude},
    {"cockpit", cockpit},
};

// The pose's whole frame into the context's framebuffer, the rotors at
// `rotor`.
inline void draw_pose(FlightContext& context, const Pose& pose, float rotor) {
    std::optional<ChaseRequest> chase;
    if (pose.orbit) chase.emplace(ChaseRequest{context.aircraft, *pose.orbit, rotor});
    draw_frame(context.framebuffer, context.text_scale, context.terrain, pose.flight, context.training, chase,
               pose.panel);
}

}  // namespace vh::bench
