#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/key_names.hpp"
#include "app/window.hpp"
#include "core/result.hpp"
#include "render/key_texts.hpp"

namespace vh {

// The actions whose keys the settings file can change, in the order of
// their names in the [keys] section.
enum class Action : std::uint8_t {
    Forward, Brake, Left, Right, Climb, Descend, OrbitUp, OrbitDown, OrbitLeft, OrbitRight,
    View, Restart, Pause, Help, Fullscreen, Screenshot, Mute, Stats,
};
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::Stats) + 1;

// The name of each action in the [keys] section, the key it rebinds (its
// first key: the arrow keys and the right Shift stay as they are), and the
// settings name of its usual key.
struct ActionBinding {
    std::string_view name;
    Key key;
    std::string_view usual;
};
inline constexpr std::array<ActionBinding, kActionCount> kActionBindings{{
    {"forward", Key::W, "W"},
    {"brake", Key::S, "S"},
    {"left", Key::A, "A"},
    {"right", Key::D, "D"},
    {"climb", Key::Space, "Space"},
    {"descend", Key::LeftShift, "LeftShift"},
    {"orbit_up", Key::I, "I"},
    {"orbit_down", Key::K, "K"},
    {"orbit_left", Key::J, "J"},
    {"orbit_right", Key::L, "L"},
    {"view", Key::V, "V"},
    {"restart", Key::R, "R"},
    {"pause", Key::P, "P"},
    {"help", Key::F1, "F1"},
    {"fullscreen", Key::F11, "F11"},
    {"screenshot", Key::F12, "F12"},
    {"mute", Key::M, "M"},
    {"stats", Key::F3, "F3"},
}};

// A settings file is a few dozen lines; anything much larger is not one.
// The program neither reads nor writes a larger one.
inline constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;

// The player's settings; the defaults are those of a missing file.
struct Settings {
    std::array<std::optional<std::uint16_t>, kActionCount> keys{};  // none: the usual key
    std::uint32_t volume = 100;  // percent
    bool muted = false;
    bool fullscreen = false;
};

// The code of the key an action is on: the one the settings give, or its
// usual key.
std::uint16_t bound_key(const Settings& settings, Action action);

// How the texts on screen name the keys of these settings.
KeyNames key_names(const Settings& settings);

// Something wrong with the settings file: a line, which is skipped while
// every other line applies, or the file as a whole (line 0), which then
// gives the defaults.
struct SettingsProblem {
    std::size_t line = 0;
    std::string what;
    bool operator==(const SettingsProblem&) const = default;
};

struct SettingsRead {
    Settings settings;
    std::vector<SettingsProblem> problems;  // in the order of their lines
};

// The problem as one warning line naming the file (and the line):
// `f.ini:3: unknown key name "Foo"; line skipped`, or for the whole file
// `f.ini: not a regular file; flying with the default settings`.
std::string settings_warning(std::string_view file, const SettingsProblem& problem);

// Reads settings text: every good line applies, every bad one is a problem.
SettingsRead parse_settings(std::string_view text);
// The settings text with `name = value` set in `[section]`: only the value
// of the setting the reader takes is changed (its line keeps its spacing
// and comment), or a line is added at the end of the section (and the
// section, when missing), ending as the text's lines end. Every other byte
// stays as it is; a value that already reads `value` stays too.
std::string with_setting(std::string_view text, std::string_view section, std::string_view name,
                         std::string_view value);

// The settings text with mute and fullscreen set as with_setting sets them
// (the text itself when they already are). The problem, and nothing to
// write, when a line is no line of a settings file (a NUL byte, text that
// is no setting, section or comment), or when the text would grow past
// kMaxSettingsFileSize, which the reader would refuse.
std::expected<std::string, SettingsProblem> remembered_settings(std::string_view text, bool muted, bool fullscreen);

// What the window loop takes from the settings, and how it hands back the
// choices to remember (empty: nothing is remembered).
struct PlayerSetup {
    Settings settings;
    std::function<Status(bool muted, bool fullscreen)> remember;
    // The settings file's warning lines, noted on screen at the start.
    std::vector<std::string> warnings;
};

}  // namespace vh
