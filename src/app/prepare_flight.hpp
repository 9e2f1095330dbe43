#pragma once

#include <string>
#include <string_view>

#include "app/command_line.hpp"
#include "app/flight_context.hpp"
#include "core/result.hpp"
#include "training/builtin_route.hpp"

namespace vh {

// Loads terrain, route and helicopter in that order, places the helicopter,
// checks the route against the terrain and creates the training. The first
// failure is the result. The program reads RESOURCE.RES; tools may name
// another archive.
TextResult<FlightContext> prepare_flight(const LaunchOptions& options);
TextResult<FlightContext> prepare_flight(const LaunchOptions& options, const std::string& archive_path);

}  // namespace vh
