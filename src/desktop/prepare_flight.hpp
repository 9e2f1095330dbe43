#pragma once

#include <string>
#include <string_view>

#include "desktop/launch_options.hpp"
#include "app/flight_context.hpp"
#include "core/result.hpp"
#include "training/training_flight.hpp"

namespace vh {

// The training flight the options ask for (see load_training_flight), with
// the framebuffer and camera of the window added. The program reads
// RESOURCE.RES; tests may name another archive.
TextResult<FlightContext> prepare_flight(const LaunchOptions& options);
TextResult<FlightContext> prepare_flight(const LaunchOptions& options, const std::string& archive_path,
                                        UnfittingRoute unfitting = UnfittingRoute::Refused);

}  // namespace vh
