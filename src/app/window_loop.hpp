#pragma once

#include "app/flight_context.hpp"
#include "app/window.hpp"
#include "core/result.hpp"

namespace vh {

inline constexpr const char* kWindowTitle = "Varnholt 3 | MVP";

// The interactive flight: briefing, flight and completion screens in a
// window, until the window is closed or Escape is held.
Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock);

}  // namespace vh
