#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "training/trigger.hpp"
#include "world/terrain.hpp"

namespace vh {

struct RoutePoint {
    float dx = 0;  // offset from the start position along x
    float dz = 0;  // and along z
    bool operator==(const RoutePoint&) const = default;
};

// A navigation training: waypoints as offsets from the start, and rules
// that confirm them in order and, optionally, a landing beside the last.
struct TrainingRoute {
    std::vector<RoutePoint> points;  // 1 to 32
    TriggerScript rules;
    bool has_landing = false;
};

// A route has 1 to 32 points, each more than kStartClearance from the
// start and more than kPointSpacing (twice the training's confirmation
// radius) from every earlier point.
inline constexpr std::size_t kMaxRoutePoints = 32;
inline constexpr float kStartClearance = 12.0f;
inline constexpr float kPointSpacing = 24.0f;

// The largest route file that is read: a route is a short hand-written
// text (32 points and their rules take a few KiB).
inline constexpr std::size_t kMaxRouteFileSize = std::size_t{1} << 20;

// What a line of the points section says: the text before its first ';',
// trimmed of white space (valid UTF-8). Empty for a blank or comment line.
std::string_view route_line_content(std::string_view line);

// Parses a whole route file. Errors name the line where they can.
TextResult<TrainingRoute> parse_training_route(std::span<const std::uint8_t> bytes);

// The number (from 1) of the first point that lies off the terrain when its
// offset is added to the start (x0, z0) without wrapping, or none when every
// point lies on it. A coordinate that is not a number lies off the terrain.
std::optional<std::size_t> first_point_off_terrain(const TrainingRoute& route, float x0, float z0,
                                                   const Terrain& terrain);

// A waypoint number as the rules write it: decimal digits after at most one
// leading '+', within 64 bits ("01" and "+1" read as 1).
std::optional<std::uint64_t> read_whole_number(std::string_view text);

}  // namespace vh
