#pragma once

#include "app/flight_context.hpp"
#include "app/settings.hpp"
#include "app/window.hpp"
#include "core/result.hpp"

namespace vh {

inline constexpr const char* kWindowTitle = "Varnholt 3 | MVP";

// The interactive flight: briefing, flight and completion screens in a
// window, until the window is closed or Escape is held.
Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock);
// The same with the player's settings: rebound keys, volume, mute and
// fullscreen, and where to remember mute and fullscreen when they change.
Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup);

}  // namespace vh
