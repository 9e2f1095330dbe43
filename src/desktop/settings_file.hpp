#pragma once

#include <filesystem>
#include <optional>

#include "app/settings.hpp"
#include "core/result.hpp"

namespace vh {

// `<config home>/varnholt3-mvp/settings.ini`: $XDG_CONFIG_HOME when it is
// an absolute path, otherwise $HOME/.config. None when neither is known.
std::optional<std::filesystem::path> settings_path(const char* xdg_config_home, const char* home);

// Reads the settings file; a missing file gives the defaults, quietly. Only
// a regular file of at most kMaxSettingsFileSize is read, without waiting
// on anything else that may stand at the path.
SettingsRead load_settings(const std::filesystem::path& file);

// Writes `mute` and `fullscreen` into the settings file (made when missing)
// through the safe writer, so that the file is always whole. A link is
// followed and the file it names is written; the link stays. Nothing is
// written, and the error says why, when the file cannot be read as a
// regular file now, has problems, or would grow past kMaxSettingsFileSize.
Status remember_settings(const std::filesystem::path& file, bool muted, bool fullscreen);

// The same for the training aids and the course chosen at the briefing.
Status remember_aids(const std::filesystem::path& file, const AidSettings& aids, std::string_view course);

}  // namespace vh
