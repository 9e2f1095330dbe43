#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/window.hpp"
#include "core/result.hpp"

namespace vh {

// The actions whose keys the settings file can change, in the order of
// their names in the [keys] section.
enum class Action : std::uint8_t {
    Forward, Brake, Left, Right, Climb, Descend, OrbitUp, OrbitDown, OrbitLeft, OrbitRight,
    View, Restart, Pause, Help, Fullscreen, Screenshot, Mute, Stats,
};
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::Stats) + 1;

// The name of each action in the [keys] section, and the key it rebinds
// (its first key: the arrow keys and the right Shift stay as they are).
struct ActionBinding {
    std::string_view name;
    Key key;
};
inline constexpr std::array<ActionBinding, kActionCount> kActionBindings{{
    {"forward", Key::W},     {"brake", Key::S},       {"left", Key::A},         {"right", Key::D},
    {"climb", Key::Space},   {"descend", Key::LeftShift}, {"orbit_up", Key::I}, {"orbit_down", Key::K},
    {"orbit_left", Key::J},  {"orbit_right", Key::L}, {"view", Key::V},         {"restart", Key::R},
    {"pause", Key::P},       {"help", Key::F1},       {"fullscreen", Key::F11}, {"screenshot", Key::F12},
    {"mute", Key::M},        {"stats", Key::F3},
}};

// A keyboard key by its name in the settings file ("Z", "F5", "Tab",
// "Keypad8", case ignored), as its USB HID usage code: the code the
// keyboard itself sends, which is also what SDL calls a scancode.
std::optional<std::uint16_t> key_code(std::string_view name);

// The player's settings; the defaults are those of a missing file.
struct Settings {
    std::array<std::optional<std::uint16_t>, kActionCount> keys{};  // none: the usual key
    std::uint32_t volume = 100;  // percent
    bool muted = false;
    bool fullscreen = false;
};

// Settings read from a file: the defaults with a warning when the file is
// not right.
struct SettingsRead {
    Settings settings;
    std::optional<std::string> warning;  // one line, naming the file and line
};

// Reads settings text. `file` names the file in the warning.
SettingsRead parse_settings(std::string_view text, std::string_view file);
// Reads the settings file; a missing file gives the defaults, quietly.
SettingsRead load_settings(const std::filesystem::path& file);

// `<config home>/varnholt3-mvp/settings.ini`: $XDG_CONFIG_HOME when it is
// an absolute path, otherwise $HOME/.config. None when neither is known.
std::optional<std::filesystem::path> settings_path(const char* xdg_config_home, const char* home);

// The settings text with `name = value` set in `[section]`: the existing
// line changed, or one added (and the section, when missing). Every other
// line stays as it is.
std::string with_setting(std::string_view text, std::string_view section, std::string_view name,
                         std::string_view value);

// Writes `mute` and `fullscreen` into the settings file, through a
// temporary file renamed into place, so that the file is always whole.
Status remember_settings(const std::filesystem::path& file, bool muted, bool fullscreen);

// What the window loop takes from the settings, and how it hands back the
// choices to remember (empty: nothing is remembered).
struct PlayerSetup {
    Settings settings;
    std::function<Status(bool muted, bool fullscreen)> remember;
};

}  // namespace vh
