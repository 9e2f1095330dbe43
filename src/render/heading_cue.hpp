#pragma once

#include <cstdint>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/camera.hpp"
#include "render/pixel_rect.hpp"
#include "render/shapes.hpp"
#include "render/text_line.hpp"

namespace vh {

// Where the heading cue sits at the bottom centre of the frame: its dial
// (an arrow that points to the objective as the helicopter is headed:
// straight up when it lies ahead) and the line of text under it.
struct HeadingCueLayout {
    ScreenPoint dial;
    float radius = 0;
    std::uint64_t text_top = 0;
    // The top of the whole cue; what sits above it (a note) ends there.
    std::uint64_t top = 0;

    static HeadingCueLayout of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale);
};

// The cue's line: the distance to the objective and the height above the
// ground, "DIST 123  AGL 012".
TextLine heading_cue_line(const FlightState& flight);

// The turn from the heading to the objective, in radians in [-pi, pi):
// positive to the right.
float turn_to_objective(const FlightState& flight);

// Whether the objective's marker is in the view of `camera` (as the view
// places it), or pinned to the frame's edge.
bool objective_in_view(const FlightState& flight, const Camera& camera, std::uint32_t frame_width,
                       std::uint32_t frame_height);

// The heading cue: the dial and its line at the bottom centre, and, when
// the objective is out of the view, an arrow at the frame's edge on the side
// to turn to. Nothing once the training is completed. Sized by the frame's
// height, its text at `text_scale`.
void draw_heading_cue(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
                      const Camera& camera);

}  // namespace vh
