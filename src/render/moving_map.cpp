/*
 * Draws the in-flight map over a finished frame: ground first, then the border, the ghost's track,
 * the route, the landing flag, the flown track and the arrows. The rectangle and the scale come
 * from the frame height, so the map covers the same share of a frame at different resolutions. One
 * transform, built from the flight state and possibly replaced by the kept ground's own, places
 * the ground and the marks alike. An empty rectangle means there is no room, and then nothing is
 * drawn.
 */
#include "render/moving_map.hpp"

#include <algorithm>
#include <cmath>

#include "render/text.hpp"

namespace vh {

PixelRect moving_map_area(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale,
                          MapSize size) {
    const std::uint32_t s = std::max<std::uint32_t>(text_scale, 1);
    const std::uint32_t margin = 8 * s;
    if (size == MapSize::Large) {
        // Below the HUD's five lines, which stay readable.
        const std::uint32_t top = 72 * s;
        // Both tests come before the unsigned subtractions, which would otherwise wrap to huge
        // edges on a tiny frame. At text scale 1 the frame must be wider than 16 and taller than
        // 80.
        if (frame_width <= 2 * margin || frame_height <= top + margin) return {};
        return {margin, top, frame_width - margin, frame_height - margin};
    }
    // Above the screen panels (a third of the way down) and right of the
    // HUD's lines.
    const std::uint32_t side = static_cast<std::uint32_t>(0.3f * static_cast<float>(frame_height));
    // At 1280 x 720 and text scale 1 the side is 216, giving columns 1056 to 1272 and rows 8 to
    // 224.
    if (frame_width < side + margin || frame_height < side + margin) return {};
    return {frame_width - margin - side, margin, frame_width - margin, margin + side};
}

// Pixels per world unit. Each level doubles the span: at 720 rows level 1 gives 216 / 60 = 3.6 and
// level 2 gives 1.8. A zoom of 0 counts as 1, which also keeps the shift from going negative.
float moving_map_scale(std::uint32_t frame_height, std::uint32_t zoom) {
    const std::uint32_t level = std::clamp<std::uint32_t>(zoom, 1, kMapZoomLevels);
    // The corner map's side, 0.3 of the height, spans 60 units at level 1.
    const float across = 60.0f * static_cast<float>(1u << (level - 1));
    return 0.3f * static_cast<float>(frame_height) / across;
}

void draw_moving_map(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
                     const TrainingState& training, const MovingMap& map) {
    if (!map.layer) return;
    const PixelRect area = moving_map_area(framebuffer.width, framebuffer.height, text_scale, map.size);
    if (area.empty()) return;
    const MapMarkSizes sizes = MapMarkSizes::for_frame(framebuffer.height);
    const MapTransform wanted{.area = area,
                         .centre = {flight.x, flight.z},
                         // The large map shows its ground twice as large too.
                         .scale = moving_map_scale(framebuffer.height, map.zoom) * (map.size == MapSize::Large ? 2.0f : 1.0f),
                         .up = map.heading_up ? flight.heading : 0.0f,
                         .world_width = static_cast<float>(map.layer->width()),
                         .world_depth = static_cast<float>(map.layer->depth())};
    // The ground kept between frames turns in steps: the marks turn with it.
    MapTransform t = wanted;
    if (map.ground) t = map.ground->draw(framebuffer, *map.layer, wanted);
    else draw_map_terrain(framebuffer, *map.layer, t);
    draw_map_border(framebuffer, area, static_cast<std::uint32_t>(sizes.line), kMapOutlineColour);

    const std::vector<WorldPoint>& points = training.positions();
    std::optional<std::size_t> current;
    // The empty test must come first, as size() - 1 would wrap; an index past the end highlights
    // the last point.
    if (!flight.completed && !points.empty())
        current = std::min<std::size_t>(static_cast<std::size_t>(training.current()), points.size() - 1);
    if (map.ghost_track) draw_map_track(framebuffer, t, *map.ghost_track, sizes.line);
    draw_map_route(framebuffer, t, {.start = map.start, .points = points, .current = current, .radius = kConfirmationRadius},
                   sizes);
    if (training.has_landing() && !points.empty())
        draw_map_flag(framebuffer, t, points.back(), sizes.flag, kMapFlagColour);
    if (map.track) draw_map_track(framebuffer, t, *map.track, sizes.line);
    if (map.ghost) draw_map_arrow(framebuffer, t, {map.ghost->x, map.ghost->z}, map.ghost->heading, sizes.arrow, kMapGhostColour);
    draw_map_arrow(framebuffer, t, {flight.x, flight.z}, flight.heading, sizes.arrow, kMapHelicopterColour);

    if (map.heading_up) {
        // North on the frame: straight up turned back by the map's turn.
        const float s = static_cast<float>(sizes.text_scale);
        const float cx = (static_cast<float>(area.left) + static_cast<float>(area.right)) / 2;
        const float cy = (static_cast<float>(area.top) + static_cast<float>(area.bottom)) / 2;
        const float reach = std::min(static_cast<float>(area.right - area.left), static_cast<float>(area.bottom - area.top)) / 2 -
                            8 * s;
        // With up = 0 the letter sits at the top centre; with a quarter turn to the right it sits
        // at the left edge.
        const float x = cx - reach * std::sin(t.up) - 4 * s;
        const float y = cy - reach * std::cos(t.up) - 4 * s;
        fill_box(framebuffer, area, pixel_of(x) - static_cast<std::int64_t>(s), pixel_of(y) - static_cast<std::int64_t>(s),
                 pixel_of(x + 9 * s), pixel_of(y + 9 * s), kMapLabelBackground);
        // A negative float has no defined conversion to unsigned, hence the floor at 0.
        draw_text(framebuffer, static_cast<std::uint32_t>(std::max(0.0f, x)), static_cast<std::uint32_t>(std::max(0.0f, y)),
                  sizes.text_scale, "N");
    }
}

}  // namespace vh
