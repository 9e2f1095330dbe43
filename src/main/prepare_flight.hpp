#pragma once

#include <string>
#include <string_view>

#include "main/command_line.hpp"
#include "main/flight_context.hpp"
#include "terrain/result.hpp"

namespace vh {

// The route flown when no --training file is given, and its label.
extern const std::string_view kBuiltInRoute;
inline constexpr const char* kBuiltInRouteLabel = "straight.route";

// Loads terrain, route and helicopter in that order, places the helicopter,
// checks the route against the terrain and creates the training. The first
// failure is the result. The program reads RESOURCE.RES; tools may name
// another archive.
TextResult<FlightContext> prepare_flight(const LaunchOptions& options);
TextResult<FlightContext> prepare_flight(const LaunchOptions& options, const std::string& archive_path);

}  // namespace vh
