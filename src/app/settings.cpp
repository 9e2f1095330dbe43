#include "app/settings.hpp"

#include "app/ini_lines.hpp"

#include <algorithm>
#include <charconv>

namespace vh {
namespace {

std::optional<std::uint32_t> whole_number(std::string_view text) {
    std::uint32_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<bool> yes_or_no(std::string_view text) {
    for (std::string_view yes : {"true", "yes", "on", "1"})
        if (same_name(text, yes)) return true;
    for (std::string_view no : {"false", "no", "off", "0"})
        if (same_name(text, no)) return false;
    return std::nullopt;
}

// A name or value from the file inside a message, quoted and cut short: a
// line may be as long as the file.
// (Built by appending: g++ 12 at -O3 misreads a literal added in front of
// a temporary string as an overlapping copy, -Wrestrict.)
std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string q = "\"";
    q.append(text.substr(0, kShown));
    if (text.size() > kShown) q += "...";
    return q + "\"";
}

// The longest course name taken: a file name.
constexpr std::size_t kMaxCourseName = 255;

// An [aids] line taken into `aids`; the problem with it, if any.
std::optional<std::string> take_aid(AidSettings& aids, std::string_view name, std::string_view value) {
    const std::pair<std::string_view, bool AidSettings::*> switches[] = {
        {"heading_cue", &AidSettings::heading_cue},
        {"map", &AidSettings::map},
        {"confirmations", &AidSettings::confirmations},
        {"ghost", &AidSettings::ghost},
    };
    for (const auto& [aid, field] : switches) {
        if (!same_name(name, aid)) continue;
        const std::optional<bool> on = yes_or_no(value);
        if (!on) return std::string(aid) + " is true or false";
        aids.*field = *on;
        return std::nullopt;
    }
    if (same_name(name, "map_orientation")) {
        if (same_name(value, "north")) aids.map_orientation = MapOrientation::North;
        else if (same_name(value, "heading")) aids.map_orientation = MapOrientation::Heading;
        else return "map_orientation is north or heading";
        return std::nullopt;
    }
    if (same_name(name, "map_zoom")) {
        const std::optional<std::uint32_t> v = whole_number(value);
        if (!v || *v < 1 || *v > kMapZoomLevels) return "map_zoom is a whole number from 1 to 5";
        aids.map_zoom = *v;
        return std::nullopt;
    }
    return "unknown setting " + quoted(name) + " in [aids]";
}

// A setting's line taken into `settings`; the problem with it, if any.
// `key_lines` notes the line each rebound key came from.
std::optional<std::string> take_setting(Settings& settings, std::array<std::size_t, kActionCount>& key_lines,
                                        const IniLine& line) {
    const std::string_view section = line.section, name = line.name, value = line.value;
    if (same_name(section, "keys")) {
        for (std::size_t a = 0; a < kActionCount; ++a) {
            if (!same_name(name, kActionBindings[a].name)) continue;
            const std::optional<std::uint16_t> code = key_code(value);
            if (!code) return "unknown key name " + quoted(value);
            settings.keys[a] = code;
            // An action set to its usual key keeps it as if unset: another
            // action taking that key is the one in the way.
            key_lines[a] = *code == key_code(kActionBindings[a].usual) ? 0 : line.number;
            return std::nullopt;
        }
        return "unknown action " + quoted(name);
    }
    if (same_name(section, "sound") && same_name(name, "volume")) {
        const std::optional<std::uint32_t> v = whole_number(value);
        if (!v || *v > 100) return "the volume is a whole number from 0 to 100";
        settings.volume = *v;
        return std::nullopt;
    }
    if (same_name(section, "aids")) return take_aid(settings.aids, name, value);
    if (same_name(section, "training") && same_name(name, "course")) {
        if (value.size() > kMaxCourseName || value.find('/') != std::string_view::npos)
            return "a course is the name of a file in routes/";
        settings.course = value;
        return std::nullopt;
    }
    const bool mute = same_name(section, "sound") && same_name(name, "mute");
    const bool fullscreen = same_name(section, "window") && same_name(name, "fullscreen");
    if (mute || fullscreen) {
        const std::optional<bool> on = yes_or_no(value);
        if (!on) return std::string(mute ? "mute" : "fullscreen") + " is true or false";
        (mute ? settings.muted : settings.fullscreen) = *on;
        return std::nullopt;
    }
    return "unknown setting " + quoted(name) + " in [" + std::string(section.substr(0, 40)) + "]";
}

// Keys that always do what they do, whatever the settings say: the arrow
// keys and the right Shift beside an action's own key, and the keys that
// are not actions of the [keys] section.
struct FixedKey {
    std::string_view name;
    std::optional<Action> action;
    std::string_view does;  // for a key that is no action's
};
constexpr FixedKey kFixedKeys[] = {
    {"Up", Action::Forward, {}},
    {"Down", Action::Brake, {}},
    {"Left", Action::Left, {}},
    {"Right", Action::Right, {}},
    {"RightShift", Action::Descend, {}},
    {"Enter", std::nullopt, "starts the flight"},
    {"KeypadEnter", std::nullopt, "works as Enter"},
    {"Escape", std::nullopt, "ends the program"},
    {"LeftAlt", std::nullopt, "is held for Alt+Enter"},
    {"RightAlt", std::nullopt, "is held for Alt+Enter"},
};

// What else the key of `action` does, if anything: another action on the
// same key, or a fixed key. An aid on its usual key gives way to it.
std::optional<std::string> shared_key(const Settings& settings, const std::array<std::size_t, kActionCount>& key_lines,
                                      Action action) {
    const std::uint16_t code = bound_key(settings, action);
    if (code == 0) return std::nullopt;
    const std::string key(key_setting_name(code));
    auto named = [](Action a) { return quoted(kActionBindings[static_cast<std::size_t>(a)].name); };
    for (std::size_t b = 0; b < kActionCount; ++b) {
        const auto other = static_cast<Action>(b);
        if (gives_way(other) && key_lines[b] == 0) continue;
        if (other != action && bound_key(settings, other) == code) return key + " is already the key of " + named(other);
    }
    for (const FixedKey& fixed : kFixedKeys) {
        if (key_code(fixed.name) != code || fixed.action == action) continue;
        if (fixed.action) return key + " is already a key of " + named(*fixed.action);
        return key + " already " + std::string(fixed.does);
    }
    return std::nullopt;
}

// One key, one action: of two actions on one key, the one set by the later
// line goes back to its usual key (which may free or take another key, so
// the search goes on until no key is shared).
void part_shared_keys(Settings& settings, std::array<std::size_t, kActionCount>& key_lines,
                      std::vector<SettingsProblem>& problems) {
    for (;;) {
        std::optional<std::size_t> latest;
        std::string what;
        for (std::size_t a = 0; a < kActionCount; ++a) {
            if (key_lines[a] == 0 || (latest && key_lines[a] < key_lines[*latest])) continue;
            if (auto shared = shared_key(settings, key_lines, static_cast<Action>(a))) {
                latest = a;
                what = quoted(kActionBindings[a].name);
                what += ": ";
                what += *shared;
            }
        }
        if (!latest) break;
        problems.push_back({key_lines[*latest], what});
        settings.keys[*latest] = std::nullopt;
        key_lines[*latest] = 0;
    }
    // The aids on their usual keys give way to the actions the file put there.
    for (std::size_t a = 0; a < kActionCount; ++a) {
        if (!gives_way(static_cast<Action>(a)) || key_lines[a] != 0) continue;
        const std::uint16_t code = bound_key(settings, static_cast<Action>(a));
        for (std::size_t b = 0; b < kActionCount; ++b)
            if (b != a && key_lines[b] != 0 && bound_key(settings, static_cast<Action>(b)) == code) settings.keys[a] = 0;
    }
}

// The end of the text's lines: that of its first line, LF without one.
std::string_view line_end_of(std::string_view text) {
    const std::size_t newline = text.find('\n');
    return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

// What is wrong with a line that is no line of a settings file; empty for
// any other.
std::string_view shape_problem(const IniLine& line) {
    if (line.kind == IniLine::Kind::Malformed) return "not a setting, a [section] or a comment";
    if (line.kind == IniLine::Kind::Nul) return "a NUL byte, which a settings file never holds";
    return {};
}

}  // namespace

std::uint16_t bound_key(const Settings& settings, Action action) {
    const auto a = static_cast<std::size_t>(action);
    return settings.keys[a].value_or(key_code(kActionBindings[a].usual).value_or(0));
}

bool keypad_zooms(const Settings& settings) {
    for (std::size_t a = 0; a < kActionCount; ++a) {
        const std::uint16_t code = bound_key(settings, static_cast<Action>(a));
        if (code == key_code(kKeypadZoomOut) || code == key_code(kKeypadZoomIn)) return false;
    }
    return true;
}

KeyNames key_names(const Settings& s) {
    auto name = [&](Action a) {
        const std::uint16_t code = bound_key(s, a);
        return code == 0 ? std::string("--") : std::string(key_label(code));
    };
    return {
        .forward = name(Action::Forward),
        .brake = name(Action::Brake),
        .left = name(Action::Left),
        .right = name(Action::Right),
        .climb = name(Action::Climb),
        .descend = name(Action::Descend),
        .orbit_up = name(Action::OrbitUp),
        .orbit_down = name(Action::OrbitDown),
        .orbit_left = name(Action::OrbitLeft),
        .orbit_right = name(Action::OrbitRight),
        .view = name(Action::View),
        .restart = name(Action::Restart),
        .pause = name(Action::Pause),
        .help = name(Action::Help),
        .fullscreen = name(Action::Fullscreen),
        .screenshot = name(Action::Screenshot),
        .mute = name(Action::Mute),
        .stats = name(Action::Stats),
        .heading_cue = name(Action::HeadingCue),
        .map = name(Action::Map),
        .map_size = name(Action::MapSize),
        .map_zoom_out = name(Action::MapZoomOut),
        .map_zoom_in = name(Action::MapZoomIn),
        .confirmations = name(Action::Confirmations),
        .ghost = name(Action::Ghost),
        .course_previous = name(Action::CoursePrevious),
        .course_next = name(Action::CourseNext),
    };
}

std::string settings_warning(std::string_view file, const SettingsProblem& problem) {
    std::string warning(file);
    if (problem.line == 0) return warning + ": " + problem.what + "; flying with the default settings";
    return warning + ":" + std::to_string(problem.line) + ": " + problem.what + "; line skipped";
}

SettingsRead parse_settings(std::string_view text) {
    SettingsRead read;
    std::array<std::size_t, kActionCount> key_lines{};
    for (const IniLine& line : read_ini_lines(text)) {
        std::optional<std::string> problem;
        switch (line.kind) {
        case IniLine::Kind::Blank:
        case IniLine::Kind::Comment:
        case IniLine::Kind::Section:
            break;
        case IniLine::Kind::Setting:
        case IniLine::Kind::Continuation:
            problem = take_setting(read.settings, key_lines, line);
            break;
        case IniLine::Kind::Malformed:
        case IniLine::Kind::Nul:
            problem = std::string(shape_problem(line));
            break;
        }
        if (problem) read.problems.push_back({line.number, std::move(*problem)});
    }
    part_shared_keys(read.settings, key_lines, read.problems);
    std::ranges::stable_sort(read.problems, {}, &SettingsProblem::line);
    return read;
}

std::string with_setting(std::string_view text, std::string_view section, std::string_view name,
                         std::string_view value) {
    const std::vector<IniLine> lines = read_ini_lines(text);
    // The setting the reader takes last, and the last line of the section.
    const IniLine* setting = nullptr;
    const IniLine* section_end = nullptr;
    for (const IniLine& line : lines) {
        if (!same_name(line.section, section)) continue;
        if (line.kind == IniLine::Kind::Section || line.kind == IniLine::Kind::Continuation) section_end = &line;
        if (line.kind == IniLine::Kind::Setting) {
            section_end = &line;
            if (same_name(line.name, name)) setting = &line;
        }
    }
    std::string out;
    if (setting) {
        if (same_name(setting->value, value)) return std::string(text);
        const auto at = static_cast<std::size_t>(setting->value.data() - text.data());
        out.reserve(text.size() + value.size());
        out.append(text.substr(0, at)).append(value).append(text.substr(at + setting->value.size()));
        return out;
    }
    const std::string_view eol = line_end_of(text);
    const std::string line = std::string(name) + " = " + std::string(value) + std::string(eol);
    if (section_end) {
        out.append(text.substr(0, section_end->next));
        if (section_end->next == section_end->end) out.append(eol);  // the last line had no end
        out.append(line).append(text.substr(section_end->next));
        return out;
    }
    out.append(text);
    if (!out.empty()) {
        if (!out.ends_with('\n')) out.append(eol);
        if (!out.ends_with(std::string(eol) + std::string(eol))) out.append(eol);
    }
    out.append("[").append(section).append("]").append(eol).append(line);
    return out;
}

namespace {

// The text as `change` leaves it, given what the text says now; refused
// when a line is no line of a settings file, or the result too large.
template <class Change>
std::expected<std::string, SettingsProblem> remembered(std::string_view text, Change&& change) {
    // Only the lines of the settings asked for are changed, where the
    // reader finds them; the other lines stay whatever they say. A line
    // that is no line of a settings file at all (a NUL byte, text without a
    // name or a closed section) leaves the file's shape in doubt, and it is
    // not touched.
    for (const IniLine& line : read_ini_lines(text)) {
        const std::string_view shape = shape_problem(line);
        if (!shape.empty()) return std::unexpected(SettingsProblem{line.number, std::string(shape)});
    }
    const SettingsRead now = parse_settings(text);
    std::string changed(text);
    change(now.settings, changed);
    // A file the reader would refuse is never written.
    if (changed.size() > kMaxSettingsFileSize) return std::unexpected(SettingsProblem{0, "would grow past 64 KiB"});
    return changed;
}

std::string_view yes_no(bool on) { return on ? "true" : "false"; }

}  // namespace

std::expected<std::string, SettingsProblem> remembered_settings(std::string_view text, bool muted, bool fullscreen) {
    return remembered(text, [&](const Settings& now, std::string& changed) {
        if (now.muted != muted) changed = with_setting(changed, "sound", "mute", yes_no(muted));
        if (now.fullscreen != fullscreen) changed = with_setting(changed, "window", "fullscreen", yes_no(fullscreen));
    });
}

std::expected<std::string, SettingsProblem> remembered_aids(std::string_view text, const AidSettings& aids,
                                                            std::string_view course) {
    return remembered(text, [&](const Settings& now, std::string& changed) {
        const AidSettings& was = now.aids;
        if (was.heading_cue != aids.heading_cue)
            changed = with_setting(changed, "aids", "heading_cue", yes_no(aids.heading_cue));
        if (was.map != aids.map) changed = with_setting(changed, "aids", "map", yes_no(aids.map));
        if (was.map_orientation != aids.map_orientation)
            changed = with_setting(changed, "aids", "map_orientation",
                                   aids.map_orientation == MapOrientation::North ? "north" : "heading");
        if (was.map_zoom != aids.map_zoom)
            changed = with_setting(changed, "aids", "map_zoom", std::to_string(aids.map_zoom));
        if (was.confirmations != aids.confirmations)
            changed = with_setting(changed, "aids", "confirmations", yes_no(aids.confirmations));
        if (was.ghost != aids.ghost) changed = with_setting(changed, "aids", "ghost", yes_no(aids.ghost));
        if (now.course != course) changed = with_setting(changed, "training", "course", course);
    });
}

}  // namespace vh
