#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/window.hpp"

namespace vh {

// Opens the program's window with SDL2. The video driver is the one the
// environment names (SDL_VIDEODRIVER, a Wayland display, or an X display);
// with none of them there is no window, rather than an invisible one.
TextResult<std::unique_ptr<FrameWindow>> create_sdl_window(const std::string& title, std::uint32_t width,
                                                          std::uint32_t height);

// The drivers to try, in order, for an environment: the one SDL_VIDEODRIVER
// names (`explicit_driver`, or null), else those of the displays it has (a
// Wayland display counts only with XDG_RUNTIME_DIR set: `runtime_dir`); null
// when it has none. Probing a driver the environment does not name, or a
// Wayland display without its runtime folder, would make that system's
// client library print to standard error.
const char* video_driver_for(const char* explicit_driver, bool wayland_display, bool runtime_dir, bool x_display);

}  // namespace vh
