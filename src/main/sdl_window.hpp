#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "main/window.hpp"

namespace vh {

// Opens the program's window with SDL2. The video driver is the one the
// environment names (SDL_VIDEODRIVER, a Wayland display, or an X display);
// with none of them there is no window, rather than an invisible one.
TextResult<std::unique_ptr<FrameWindow>> create_sdl_window(const std::string& title, std::uint32_t width,
                                                          std::uint32_t height);

}  // namespace vh
