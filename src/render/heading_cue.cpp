/*
 * Draws the cue that points the player to the objective: a dial with an arrow, a line with
 * distance and height, and a larger arrow at the side when the marker is out of view. The layout
 * comes from the frame's size and the text scale, the turn from the flight alone, and the camera
 * decides only whether the side arrow is added. Nothing is kept between frames, so a caller that
 * asks for the layout gets the places the drawing uses.
 */
#include "render/heading_cue.hpp"

#include <algorithm>
#include <cmath>

#include "core/numeric.hpp"
#include "render/hud.hpp"
#include "render/marker.hpp"
#include "render/text.hpp"
#include "render/view_constants.hpp"

namespace vh {
namespace {

constexpr std::uint32_t kCueColour = kMarkerFillColour;
constexpr std::uint32_t kCueOutline = kMarkerEdgeColour;
constexpr std::uint32_t kDialColour = 0x152529;
constexpr float kPi = 3.14159265f;

// One unit of the cue's sizes: 2 pixels at 720 rows, 6 at 2160.
float unit_of(std::uint32_t frame_height) { return std::max(1.0f, static_cast<float>(frame_height) / 360.0f); }

}  // namespace

// Built from the bottom up: text row, dial above it, then the top. With 720 rows and text scale 2
// the unit is 2, text_top 688, the radius 26, the dial's centre at row 656 and top 630. A frame
// too short for the text gets row 0, as the unsigned subtraction would wrap.
HeadingCueLayout HeadingCueLayout::of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale) {
    const std::uint64_t s = std::max<std::uint32_t>(text_scale, 1);
    const float u = unit_of(frame_height);
    HeadingCueLayout cue;
    cue.radius = 13 * u;
    const std::uint64_t bottom_margin = 8 * s;
    cue.text_top = frame_height > bottom_margin + 8 * s ? frame_height - bottom_margin - 8 * s : 0;
    cue.dial = {static_cast<float>(frame_width) / 2, static_cast<float>(cue.text_top) - 3 * u - cue.radius};
    cue.top = static_cast<std::uint64_t>(std::max(0.0f, cue.dial.y - cue.radius));
    return cue;
}

TextLine heading_cue_line(const FlightState& flight) {
    const float dist = std::hypot(flight.target_x - flight.x, flight.target_z - flight.z);
    TextLine line;
    line << "DIST " << padded_number(dist, 3).view() << "  AGL " << padded_number(flight.altitude, 3).view();
    return line;
}

// Angles run from +z towards +x, so atan2 takes x first. Shifting by pi around the wrap picks the
// shorter way: bearing 3.0 and heading -3.0 differ by 6.0, which becomes about -0.28, a small turn
// left.
float turn_to_objective(const FlightState& flight) {
    const float bearing = std::atan2(flight.target_x - flight.x, flight.target_z - flight.z);
    return wrap_angle(bearing - flight.heading + kPi) - kPi;
}

bool objective_in_view(const FlightState& flight, const Camera& camera, std::uint32_t frame_width,
                       std::uint32_t frame_height) {
    // The marker's own rule: in front of the eye and between its margins.
    const float mx = flight.target_x - camera.eye_x, mz = flight.target_z - camera.eye_z;
    const float depth = mx * camera.sin_direction + mz * camera.cos_direction;
    const float lateral = mx * camera.cos_direction - mz * camera.sin_direction;
    const float margin = static_cast<float>(marker_size(frame_height) + 4);
    const float w = static_cast<float>(frame_width);
    const float right = std::max(w - margin, margin);
    // The depth is held at 1 or more to keep the division finite; nearer or behind, the return
    // below rejects the point whatever sx is.
    const float sx = w / 2 + camera.focal * lateral / std::fmax(depth, 1.0f);
    return depth >= 1.0f && margin <= sx && sx <= right;
}

void draw_heading_cue(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
                      const Camera& camera) {
    if (flight.completed) return;
    const HeadingCueLayout cue = HeadingCueLayout::of(framebuffer.width, framebuffer.height, text_scale);
    const PixelRect all = whole_frame(framebuffer);
    const float u = unit_of(framebuffer.height);
    const float turn = turn_to_objective(flight);

    fill_disc(framebuffer, all, cue.dial, cue.radius, kDialColour, 180, std::max(1.0f, u), kCueOutline);
    draw_arrow(framebuffer, all, cue.dial, turn, cue.radius * 0.7f, kCueColour, kCueOutline);

    const TextLine line = heading_cue_line(flight);
    const std::uint64_t s = std::max<std::uint32_t>(text_scale, 1);
    const std::uint64_t width = 8 * s * line.view().size();
    const std::uint64_t left = framebuffer.width > width ? (framebuffer.width - width) / 2 : 0;
    // One text pixel of border on each side; the left edge stops at 0 because left is unsigned.
    fill_box(framebuffer, all, static_cast<std::int64_t>(left - std::min(left, s)),
             static_cast<std::int64_t>(cue.text_top) - static_cast<std::int64_t>(s),
             static_cast<std::int64_t>(left + width + s), static_cast<std::int64_t>(cue.text_top + 9 * s), kDialColour,
             180);
    draw_text(framebuffer, text_position(left), text_position(cue.text_top), text_scale, line.view());

    if (objective_in_view(flight, camera, framebuffer.width, framebuffer.height)) return;
    // Out of the view: a large arrow at the edge on the side to turn to.
    const float half = 12 * u;
    const float edge = static_cast<float>(8 * s) + half;
    // A turn of exactly -pi, straight behind, counts as left.
    const float x = turn < 0 ? edge : static_cast<float>(framebuffer.width) - edge;
    draw_arrow(framebuffer, all, {x, 0.62f * static_cast<float>(framebuffer.height)}, turn < 0 ? -kPi / 2 : kPi / 2,
               half, kCueColour, kCueOutline);
}

}  // namespace vh
