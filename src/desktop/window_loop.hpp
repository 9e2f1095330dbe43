#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/flight_context.hpp"
#include "app/player_files.hpp"
#include "app/settings.hpp"
#include "app/window.hpp"
#include "core/result.hpp"
#include "app/route_file.hpp"
#include "training/flight_replay.hpp"
#include "training/route_draft.hpp"

namespace vh {

inline constexpr const char* kWindowTitle = "Varnholt 3 | MVP";

// Creates a window with a title and a client size; the error is the
// window's short description ("Failed to create window").
using WindowFactory =
    std::function<TextResult<std::unique_ptr<FrameWindow>>(const std::string& title, std::uint32_t width,
                                                          std::uint32_t height)>;

// The interactive flight on the desktop: opens the window and runs the
// flight session a frame at a time, paced to sixty frames a second, until
// the window is closed or Escape is held. Screenshots go to the folder the
// environment names.
Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock);
// The same with the player's settings: rebound keys, volume, mute and
// fullscreen, and where to remember mute and fullscreen when they change.
Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup);
// The same with the player's files given.
Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup,
                  PlayerFiles& files);

// A recorded flight watched again in the window (ReplaySession), until the
// window is closed or Escape is held.
Status run_replay_window(FlightContext& context, FlightReplay replay, const WindowFactory& create_window, Clock& clock,
                         const PlayerSetup& setup, PlayerFiles& files);

}  // namespace vh

namespace vh {

// The route editor in the window (EditorSession), until the window is
// closed or the editor is left.
Status run_editor_window(FlightContext& context, RouteDraft draft, RouteFile& route_file,
                         const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup, PlayerFiles& files);

}  // namespace vh
