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
#include "render/moving_map.hpp"

namespace vh {

// The actions whose keys the settings file can change, in the order of
// their names in the [keys] section. The training aids' come last.
enum class Action : std::uint8_t {
    Forward, Brake, Left, Right, Climb, Descend, OrbitUp, OrbitDown, OrbitLeft, OrbitRight,
    View, Restart, Pause, Help, Fullscreen, Screenshot, Mute, Stats,
    HeadingCue, Map, MapSize, MapZoomOut, MapZoomIn, Confirmations, Ghost, CoursePrevious, CourseNext,
};
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::CourseNext) + 1;

// The training aids came after the other actions, and a settings file of
// before them may have put another action on one of their usual keys: the
// aid's key then gives way, and the aid has no key until the file gives it
// one. Every other action's key stays its own.
constexpr bool gives_way(Action action) { return action >= Action::HeadingCue; }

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
    {"heading_cue", Key::H, "H"},
    {"map", Key::N, "N"},
    {"map_size", Key::Tab, "Tab"},
    {"map_zoom_out", Key::Minus, "Minus"},
    {"map_zoom_in", Key::Equals, "Equals"},
    {"confirmations", Key::C, "C"},
    {"ghost", Key::G, "G"},
    {"course_previous", Key::PageUp, "PageUp"},
    {"course_next", Key::PageDown, "PageDown"},
}};

// The map's zoom also answers to the keypad's minus and plus, unless the
// settings put another action on them.
inline constexpr std::string_view kKeypadZoomOut = "KeypadMinus";
inline constexpr std::string_view kKeypadZoomIn = "KeypadPlus";

// How the moving map is turned: north (+z) up, or the helicopter's heading up.
enum class MapOrientation : std::uint8_t { North, Heading };

// The training aids, each off until the player turns it on ([aids]).
struct AidSettings {
    bool heading_cue = false;
    bool map = false;
    MapOrientation map_orientation = MapOrientation::North;
    std::uint32_t map_zoom = kDefaultMapZoom;  // 1 to kMapZoomLevels
    bool confirmations = false;
    bool ghost = false;

    // Any aid on: the results panel is shown with them.
    bool any() const { return heading_cue || map || confirmations || ghost; }
    bool operator==(const AidSettings&) const = default;
};

// A settings file is a few dozen lines; anything much larger is not one.
// The program neither reads nor writes a larger one.
inline constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;

// The player's settings; the defaults are those of a missing file.
struct Settings {
    // None: the usual key; 0: no key (an aid's usual key that gave way).
    std::array<std::optional<std::uint16_t>, kActionCount> keys{};
    std::uint32_t volume = 100;  // percent
    bool muted = false;
    bool fullscreen = false;
    AidSettings aids;
    // The course last chosen at the briefing ([training] course), by its
    // file name; empty for the built-in route.
    std::string course;
};

// The code of the key an action is on: the one the settings give, or its
// usual key; 0 for none.
std::uint16_t bound_key(const Settings& settings, Action action);

// Whether the keypad's minus and plus zoom the map: no action is on them.
bool keypad_zooms(const Settings& settings);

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

// The settings text with the aids and the course set as with_setting sets
// them, each only where it reads otherwise now; refused as
// remembered_settings refuses.
std::expected<std::string, SettingsProblem> remembered_aids(std::string_view text, const AidSettings& aids,
                                                            std::string_view course);

// A training route the player can pick at the briefing: its file's name
// and bytes. The front end finds them (the desktop in routes/ beside the
// archive).
struct CourseFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// What the window loop takes from the settings, and how it hands back the
// choices to remember (empty: nothing is remembered).
struct PlayerSetup {
    Settings settings;
    std::function<Status(bool muted, bool fullscreen)> remember;
    // The settings file's warning lines, noted on screen at the start.
    std::vector<std::string> warnings;
    // Where the aids and the chosen course are remembered (empty: nowhere).
    std::function<Status(const AidSettings& aids, std::string_view course)> remember_aids;
    // The courses to pick from at the briefing, in the order shown; none
    // when the route was given on the command line.
    std::vector<CourseFile> courses;
};

}  // namespace vh
