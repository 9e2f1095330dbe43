#include "app/settings.hpp"

#include "app/user_files.hpp"
#include "core/file_read.hpp"
#include "core/safe_write.hpp"

#include <ini.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace vh {
namespace {

struct NamedKey {
    std::string_view name;
    std::uint16_t code;
};

// The keys the settings file can name, beyond letters, digits and F1-F12.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 40},       {"Escape", 41},        {"Backspace", 42},     {"Tab", 43},
    {"Space", 44},       {"Minus", 45},         {"Equals", 46},        {"LeftBracket", 47},
    {"RightBracket", 48}, {"Backslash", 49},    {"Semicolon", 51},     {"Apostrophe", 52},
    {"Grave", 53},       {"Comma", 54},         {"Period", 55},        {"Slash", 56},
    {"Insert", 73},      {"Home", 74},          {"PageUp", 75},        {"Delete", 76},
    {"End", 77},         {"PageDown", 78},      {"Right", 79},         {"Left", 80},
    {"Down", 81},        {"Up", 82},            {"KeypadDivide", 84},  {"KeypadMultiply", 85},
    {"KeypadMinus", 86}, {"KeypadPlus", 87},    {"KeypadEnter", 88},   {"KeypadPeriod", 99},
    {"LeftCtrl", 224},   {"LeftShift", 225},    {"LeftAlt", 226},      {"RightCtrl", 228},
    {"RightShift", 229}, {"RightAlt", 230},
};

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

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

// What the parser's callback gathers; the first problem wins.
struct Reading {
    Settings settings;
    std::optional<std::string> problem;
};

// Returns 0 (an error on this line for the parser) with the problem noted.
int reject(Reading& r, std::string problem) {
    if (!r.problem) r.problem = std::move(problem);
    return 0;
}

int take_setting(void* user, const char* section_text, const char* name_text, const char* value_text) {
    Reading& r = *static_cast<Reading*>(user);
    const std::string_view section(section_text), name(name_text), value(value_text);
    if (same_name(section, "keys")) {
        for (std::size_t a = 0; a < kActionCount; ++a) {
            if (!same_name(name, kActionBindings[a].name)) continue;
            const std::optional<std::uint16_t> code = key_code(value);
            if (!code) return reject(r, "unknown key name \"" + std::string(value) + "\"");
            r.settings.keys[a] = code;
            return 1;
        }
        return reject(r, "unknown action \"" + std::string(name) + "\"");
    }
    if (same_name(section, "sound") && same_name(name, "volume")) {
        const std::optional<std::uint32_t> v = whole_number(value);
        if (!v || *v > 100) return reject(r, "the volume is a whole number from 0 to 100");
        r.settings.volume = *v;
        return 1;
    }
    const bool mute = same_name(section, "sound") && same_name(name, "mute");
    const bool fullscreen = same_name(section, "window") && same_name(name, "fullscreen");
    if (mute || fullscreen) {
        const std::optional<bool> on = yes_or_no(value);
        if (!on) return reject(r, std::string(name) + " is true or false");
        (mute ? r.settings.muted : r.settings.fullscreen) = *on;
        return 1;
    }
    return reject(r, "unknown setting \"" + std::string(name) + "\" in [" + std::string(section) + "]");
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A settings file is a few dozen lines; anything much larger is not one.
constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;

constexpr std::string_view kUsingDefaults = "; flying with the default settings";

}  // namespace

std::optional<std::uint16_t> key_code(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(4 + (c - 'A'));
        if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(4 + (c - 'a'));
        if (c >= '1' && c <= '9') return static_cast<std::uint16_t>(30 + (c - '1'));
        if (c == '0') return std::uint16_t{39};
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        const std::optional<std::uint32_t> n = whole_number(name.substr(1));
        if (n && *n >= 1 && *n <= 12 && name[1] != '0') return static_cast<std::uint16_t>(58 + *n - 1);
    }
    if (name.size() == 7 && same_name(name.substr(0, 6), "keypad") && name[6] >= '0' && name[6] <= '9')
        return static_cast<std::uint16_t>(name[6] == '0' ? 98 : 89 + (name[6] - '1'));
    for (const NamedKey& k : kNamedKeys)
        if (same_name(name, k.name)) return k.code;
    return std::nullopt;
}

SettingsRead parse_settings(std::string_view text, std::string_view file) {
    // The parser reads a zero-terminated text; a NUL byte ends it early,
    // which a settings file never holds.
    std::string copy(text);
    Reading r;
    const int line = ini_parse_string(copy.c_str(), take_setting, &r);
    if (line == 0) return {r.settings, std::nullopt};
    if (line > 0) {
        // The parser goes on after an error and names only the first line
        // that had one; the text up to that line tells what was wrong there.
        std::size_t end = 0;
        for (int n = 0; n < line && end != std::string::npos; ++n) end = copy.find('\n', n == 0 ? 0 : end + 1);
        if (end != std::string::npos) copy.resize(end);
        r = Reading{};
        ini_parse_string(copy.c_str(), take_setting, &r);
    }
    std::string warning(file);
    if (line > 0) {
        warning += ':';
        warning += std::to_string(line);
    }
    warning += ": ";
    warning += r.problem.value_or("not a setting, a [section] or a comment");
    warning += kUsingDefaults;
    return {Settings{}, warning};
}

SettingsRead load_settings(const std::filesystem::path& file) {
    const auto bytes = read_small_file(file.string(), kMaxSettingsFileSize);
    if (!bytes) {
        const SmallFileError& e = bytes.error();
        if (e.kind == SmallFileError::Kind::Os && e.os_error == ENOENT) return {};
        const std::string why = e.kind == SmallFileError::Kind::Os       ? std::strerror(e.os_error)
                                : e.kind == SmallFileError::Kind::TooLarge ? "larger than 64 KiB"
                                                                           : "not a regular file";
        return {Settings{}, file.string() + ": " + why + std::string(kUsingDefaults)};
    }
    return parse_settings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), file.string());
}

std::optional<std::filesystem::path> settings_path(const char* xdg_config_home, const char* home) {
    const auto base = user_base_folder(xdg_config_home, home, ".config");
    if (!base) return std::nullopt;
    return *base / "varnholt3-mvp" / "settings.ini";
}

std::string with_setting(std::string_view text, std::string_view section, std::string_view name,
                         std::string_view value) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    const std::string setting = std::string(name) + " = " + std::string(value);
    std::optional<std::size_t> replace, insert_after;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line.starts_with('[')) {
            const std::size_t close = line.find(']');
            inside = close != std::string_view::npos && same_name(trimmed(line.substr(1, close - 1)), section);
            if (inside) insert_after = i;
            continue;
        }
        if (!inside) continue;
        if (!line.empty() && !line.starts_with(';') && !line.starts_with('#')) insert_after = i;
        const std::size_t equals = line.find_first_of("=:");
        if (equals != std::string_view::npos && same_name(trimmed(line.substr(0, equals)), name)) replace = i;
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += replace && *replace == i ? std::string_view(setting) : lines[i];
        out += '\n';
        if (!replace && insert_after && *insert_after == i) out += setting + "\n";
    }
    if (!replace && !insert_after) {
        if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
        out += "[" + std::string(section) + "]\n" + setting + "\n";
    }
    return out;
}

Status remember_settings(const std::filesystem::path& file, bool muted, bool fullscreen) {
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) text.assign(std::istreambuf_iterator<char>(in), {});
    }
    text = with_setting(text, "sound", "mute", muted ? "true" : "false");
    text = with_setting(text, "window", "fullscreen", fullscreen ? "true" : "false");

    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return std::unexpected(file.parent_path().string() + ": " + error.message());
    // A crash leaves the old file or the new, never half of one.
    return write_file_safely(file.string(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                             WritePolicy{.replace = true, .inputs = {}, .replace_hint = {}});
}

}  // namespace vh
