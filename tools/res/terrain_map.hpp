#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/framebuffer.hpp"
#include "core/result.hpp"

namespace vh::res {

// Colours of the map's overlays, chosen to stand out from any ground.
inline constexpr std::uint32_t kMapLegColour = 0xFFFFFF;
inline constexpr std::uint32_t kMapStartColour = 0xFF3030;
inline constexpr std::uint32_t kMapLabelBackground = 0x142129;
inline constexpr std::uint32_t kMapTouchdownColour = 0xFFD800;
// The track runs from this colour at the lowest height flown to the other
// at the highest.
inline constexpr std::uint32_t kMapTrackLow = 0xFF00FF;
inline constexpr std::uint32_t kMapTrackHigh = 0x00FFFF;

inline constexpr float kMaxMapScale = 8.0f;
inline constexpr float kMinMapScale = 0.05f;
inline constexpr std::uint32_t kMaxMapSide = 8192;
// A fitted map without --scale is drawn this many pixels along its longer side.
inline constexpr float kFittedMapSide = 800.0f;

// How much of the terrain the map shows: the whole terrain, or the part
// the route and the track cover with a margin (the default with a track;
// the whole terrain all the same when they span more than it).
enum class MapExtent { Default, Whole, Fit };

struct MapRequest {
    std::optional<std::string> route_path;  // the built-in route when absent
    std::optional<std::string> track_path;  // a flight record
    // Pixels per terrain pixel; without it 1 for the whole terrain, and
    // kFittedMapSide along the longer side for a fitted map.
    std::optional<float> scale;
    MapExtent extent = MapExtent::Default;
};

// The track's colour at a height above the ground, on the scale from the
// lowest height flown to the highest.
std::uint32_t track_colour(float altitude, float lowest, float highest);

// The terrain seen from above, north (+z) up as the editor and the moving
// map show it: the colour layer (column x, row z from the bottom, the
// palette's colours), and over it the route's legs, every waypoint as a
// circle of the confirmation radius in the marker's colour with its number
// (and, with a track, the time its leg took in the track's last attempt),
// the recorded track as a line coloured by height above the ground with its
// legend, the last touchdown as a cross, and the start position. Every
// pixel that no overlay covers is the colour layer's.
//
// The whole terrain is drawn one pixel per terrain pixel times the scale,
// the overlays wrapping at its edges as the flight does. A fitted map is a
// window onto the repeating terrain around the route and the track, which
// run on across the terrain's edges without a break.
TextResult<Framebuffer> draw_map(const std::string& archive_path, const MapRequest& request);

}  // namespace vh::res
