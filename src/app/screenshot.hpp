#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "core/framebuffer.hpp"
#include "core/result.hpp"

namespace vh {

// Where screenshots go: `<data home>/varnholt3-mvp/screenshots`, the data
// home being $XDG_DATA_HOME when it is an absolute path, otherwise
// $HOME/.local/share. None when neither is known. Never the data folder the
// program reads its archive from.
std::optional<std::filesystem::path> screenshot_folder(const char* xdg_data_home, const char* home);

// The file name of a screenshot taken at `local_time`, with the suffix
// "-<n>" for n >= 2: varnholt3-20261217-031502.png, varnholt3-20261217-031502-2.png.
std::string screenshot_name(const std::tm& local_time, unsigned n);

// Writes the framebuffer, at its own size, as a PNG in `folder` (made when
// missing), through the one safe writer. An existing file is never
// replaced: the next free suffix is taken. Anything else at a name (a
// symbolic link, a pipe) is refused with its name, never written through.
// Returns the file's path, or why it could not be written.
TextResult<std::string> save_screenshot(const Framebuffer& framebuffer, const std::filesystem::path& folder,
                                        const std::tm& local_time);

}  // namespace vh
