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
// The track runs from this colour near the ground to the other at the
// highest altitude.
inline constexpr std::uint32_t kMapTrackLow = 0xFF00FF;
inline constexpr std::uint32_t kMapTrackHigh = 0x00FFFF;

inline constexpr float kMaxMapScale = 8.0f;
inline constexpr std::uint32_t kMaxMapSide = 8192;

struct MapRequest {
    std::optional<std::string> route_path;  // the built-in route when absent
    std::optional<std::string> track_path;  // a flight record
    float scale = 1;
};

// The track's colour at an altitude above the ground.
std::uint32_t track_colour(float altitude);

// The terrain seen from above: the colour layer as it is (column x, row z,
// the palette's colours), one pixel per terrain pixel times the scale, and
// over it the route's legs, every waypoint as a circle of the confirmation
// radius in the marker's colour with its number, the recorded track as a
// line coloured by altitude (wrapping with the terrain, as the flight does)
// and the start position. Every pixel that no overlay covers is the colour
// layer's.
TextResult<Framebuffer> draw_map(const std::string& archive_path, const MapRequest& request);

}  // namespace vh::res
