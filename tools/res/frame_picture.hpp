#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "flight/flight.hpp"
#include "core/framebuffer.hpp"
#include "core/result.hpp"
#include "render/frame.hpp"
#include "render/moving_map.hpp"
#include "training/training_flight.hpp"

namespace vh::res {

// One frame of the flight, posed by hand. Whatever is not given stays as
// the program starts a flight: at the start position, heading 0, resting on
// the ground, the camera orbit at its start values.
struct FrameRequest {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool cockpit = false;
    std::optional<float> x, z;       // world position, wrapped onto the terrain
    std::optional<float> heading;    // radians, wrapped into [0, 2*pi)
    std::optional<float> altitude;   // above the ground, 2 to 160
    std::optional<float> yaw;        // camera orbit, radians, wrapped
    std::optional<float> pitch;      // camera orbit, 0.03 to 0.65
    std::optional<std::string> route_path;  // the built-in route when absent
    ScreenPanel panel = ScreenPanel::None;
    float rotor_phase = 0;
    // The training aids, as the program draws them.
    bool cue = false;                 // the heading cue
    std::optional<MapSize> map;       // the moving map
    bool heading_up = false;          // the map turned to the heading
    std::uint32_t zoom = kDefaultMapZoom;
    // The autopilot flies the route for this many seconds first (until it
    // completes at the latest), as the self-test flies it: the frame shows
    // that moment, with the track so far. The pose options apply after it.
    std::optional<float> flown;
    // The ghost: the same flight this many seconds further on.
    std::optional<float> ghost;
    // The whole route flown, the completion panel and the results below it.
    bool results = false;

    bool aids() const { return cue || map || ghost || results || flown; }
};

// What one frame draws: the flight loaded as the program loads one (the
// same order, the same messages), then moved to the requested pose. Without
// a route file, a terrain that the built-in route does not fit is drawn
// all the same, without an objective.
struct PosedFrame {
    TrainingFlight scene;
    CameraOrbit orbit;
};

TextResult<PosedFrame> pose_frame(const std::string& archive_path, const FrameRequest& request);

// A rendered frame, and what the user should know about it.
struct RenderedFrame {
    Framebuffer picture;
    std::optional<std::string> note;  // set when the frame shows no objective
};

// The frame as the window would show it: the view (with the helicopter in
// the chase view), the HUD, and the panel when one is asked for.
TextResult<RenderedFrame> render_frame(const std::string& archive_path, const FrameRequest& request);

}  // namespace vh::res
