#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/map_ground.hpp"
#include "render/map_view.hpp"
#include "training/track.hpp"
#include "training/training.hpp"

namespace vh {

// The moving map of a flight: the terrain around the helicopter with the
// route, the track flown so far, the ghost and the helicopter, in a corner
// of the frame or over most of it.

// The map's zoom levels, 1 the nearest: each shows twice the ground of the
// level before it. At the default, the corner map is 240 units across.
inline constexpr std::uint32_t kMapZoomLevels = 5;
inline constexpr std::uint32_t kDefaultMapZoom = 3;

enum class MapSize : std::uint8_t { Corner, Large };

// Colours of the ghost's marks on the map.
inline constexpr std::uint32_t kMapGhostColour = 0xB4DCFF;
inline constexpr std::uint32_t kMapGhostTrackColour = 0x8CC8FF;

struct MovingMap {
    const MapLayer* layer = nullptr;
    // The ground kept from the frame before, when the map is drawn every
    // frame; none samples it afresh.
    MapGround* ground = nullptr;
    MapSize size = MapSize::Corner;
    bool heading_up = false;  // otherwise north (+z) up
    std::uint32_t zoom = kDefaultMapZoom;
    WorldPoint start;                          // where the route's offsets count from
    const MapTrack* track = nullptr;        // flown so far
    const MapTrack* ghost_track = nullptr;  // the best run's, whole
    std::optional<TrackSample> ghost;          // where the best run was now
};

// The map's rectangle: a square of 0.3 of the frame's height in the top
// right corner, or the frame below the HUD's lines; 8s from the edges.
PixelRect moving_map_area(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale,
                          MapSize size);

// Pixels per world unit of the corner map at a zoom level (clamped to the
// levels), for a frame of this height; the large map's are twice as many.
float moving_map_scale(std::uint32_t frame_height, std::uint32_t zoom);

// The map around the flight: terrain, the route's legs and circles (the
// current one highlighted, a flag on the landing), the tracks, the ghost
// and the helicopter; with a heading-up map, an "N" at the edge towards
// north. `training` gives the route and the current objective.
void draw_moving_map(Framebuffer& framebuffer, std::uint32_t text_scale, const FlightState& flight,
                     const TrainingState& training, const MovingMap& map);

}  // namespace vh
