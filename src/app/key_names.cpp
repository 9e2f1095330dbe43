/*
 * Translates between key names, key codes and on-screen labels. Letters, digits, function keys and
 * keypad digits lie in unbroken code ranges and are worked out by arithmetic; the other keys come
 * from a table searched in order. The ranges are written out both in key_code and in the two
 * functions that go back from a code, so a change to one needs the same change in the others.
 */
#include "app/key_names.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace vh {
namespace {

// The views point at string literals, so what the lookups hand out stays valid for the whole run.
struct NamedKey {
    std::string_view name;
    std::uint16_t code;
    std::string_view label;
};

// The keys the settings file can name, beyond letters, digits, F1-F12 and
// the keypad's digits. The labels are short enough for the HUD's hints.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 40, "ENTER"},
    {"Escape", 41, "ESC"},
    {"Backspace", 42, "BACKSPACE"},
    {"Tab", 43, "TAB"},
    {"Space", 44, "ESPACO"},
    {"Minus", 45, "-"},
    {"Equals", 46, "="},
    {"LeftBracket", 47, "["},
    {"RightBracket", 48, "]"},
    {"Backslash", 49, "\\"},
    {"Semicolon", 51, ";"},
    {"Apostrophe", 52, "'"},
    {"Grave", 53, "`"},
    {"Comma", 54, ","},
    {"Period", 55, "."},
    {"Slash", 56, "/"},
    {"Insert", 73, "INS"},
    {"Home", 74, "HOME"},
    {"PageUp", 75, "PGUP"},
    {"Delete", 76, "DEL"},
    {"End", 77, "END"},
    {"PageDown", 78, "PGDN"},
    {"Right", 79, "SETA DIREITA"},
    {"Left", 80, "SETA ESQUERDA"},
    {"Down", 81, "SETA ABAIXO"},
    {"Up", 82, "SETA ACIMA"},
    {"KeypadDivide", 84, "KP/"},
    {"KeypadMultiply", 85, "KP*"},
    {"KeypadMinus", 86, "KP-"},
    {"KeypadPlus", 87, "KP+"},
    {"KeypadEnter", 88, "KP ENTER"},
    {"KeypadPeriod", 99, "KP."},
    {"LeftCtrl", 224, "CTRL"},
    {"LeftShift", 225, "SHIFT"},
    {"LeftAlt", 226, "ALT"},
    {"RightCtrl", 228, "CTRL DIR."},
    {"RightShift", 229, "SHIFT DIR."},
    {"RightAlt", 230, "ALT DIR."},
};

// Letters A-Z are codes 4 to 29, the digits 1-9 and 0 codes 30 to 39,
// F1-F12 codes 58 to 69, the keypad's 1-9 and 0 codes 89 to 98.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The 0 comes last because its code does: code 39 less 30 is index 9.
constexpr std::string_view kDigits = "1234567890";
constexpr std::array<std::string_view, 12> kFunctionKeys{"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                         "F7", "F8", "F9", "F10", "F11", "F12"};
// Indexed by the code less 89, with 0 last again. key_code reads the digit itself instead of
// searching here, so the order must match its arithmetic.
constexpr std::array<std::string_view, 10> kKeypadNames{"Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5",
                                                        "Keypad6", "Keypad7", "Keypad8", "Keypad9", "Keypad0"};
// Runs parallel to kKeypadNames: the same index must mean the same key.
constexpr std::array<std::string_view, 10> kKeypadLabels{"KP1", "KP2", "KP3", "KP4", "KP5",
                                                         "KP6", "KP7", "KP8", "KP9", "KP0"};

// Null for a code outside the table, which includes the codes of the computed ranges.
const NamedKey* named_key(std::uint16_t code) {
    for (const NamedKey& k : kNamedKeys)
        if (k.code == code) return &k;
    return nullptr;
}

}  // namespace

// The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
// Bytes other than A-Z are compared as they are, whatever the locale.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::optional<std::uint16_t> key_code(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(4 + (c - 'A'));
        if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(4 + (c - 'a'));
        if (c >= '1' && c <= '9') return static_cast<std::uint16_t>(30 + (c - '1'));
        if (c == '0') return std::uint16_t{39};
    }
    // The test for '0' turns away `F05`, and the test of `end` turns away `F5x`. `F5` gives 58 + 5
    // - 1 = 62; `F13` falls through to the table, which has no such name.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') && name[1] != '0') {
        std::uint32_t n = 0;
        const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        if (error == std::errc{} && end == name.data() + name.size() && n >= 1 && n <= 12)
            return static_cast<std::uint16_t>(58 + n - 1);
    }
    // `Keypad8` gives 89 + 7 = 96, while `Keypad0` is 98 since it follows the 9.
    if (name.size() == 7 && same_name(name.substr(0, 6), "keypad") && name[6] >= '0' && name[6] <= '9')
        return static_cast<std::uint16_t>(name[6] == '0' ? 98 : 89 + (name[6] - '1'));
    for (const NamedKey& k : kNamedKeys)
        if (same_name(name, k.name)) return k.code;
    return std::nullopt;
}

// Gives the spelling of the tables, whatever case the name was read in: `f5` becomes 62 and comes
// back as `F5`.
std::string_view key_setting_name(std::uint16_t code) {
    if (code >= 4 && code <= 29) return kLetters.substr(code - 4u, 1);
    if (code >= 30 && code <= 39) return kDigits.substr(code - 30u, 1);
    if (code >= 58 && code <= 69) return kFunctionKeys[code - 58u];
    if (code >= 89 && code <= 98) return kKeypadNames[code - 89u];
    const NamedKey* k = named_key(code);
    return k ? k->name : std::string_view{};
}

std::string_view key_label(std::uint16_t code) {
    // Must come before the fallback below, which would give the longer `Keypad8` in place of
    // `KP8`.
    if (code >= 89 && code <= 98) return kKeypadLabels[code - 89u];
    if (const NamedKey* k = named_key(code)) return k->label;
    // Letters, digits and function keys are named as the settings name them.
    return key_setting_name(code);
}

}  // namespace vh
