#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vh {

// Whether two names are the same, the case of ASCII letters aside: names
// in the settings file are matched in any case.
bool same_name(std::string_view a, std::string_view b);

// A keyboard key by its name in the settings file ("Z", "F5", "Tab",
// "Keypad8", case ignored), as its USB HID usage code: the code the
// keyboard itself sends, which is also what SDL calls a scancode.
std::optional<std::uint16_t> key_code(std::string_view name);

// The settings file's name of a key code that key_code gives ("Space",
// "F5", "Keypad8"); empty for any other code.
std::string_view key_setting_name(std::uint16_t code);

// The key as the texts on screen name it, in the font's capitals: "ESPACO",
// "TAB", "F5", "PGDN", "KP8". Empty for a code that key_code never gives.
std::string_view key_label(std::uint16_t code);

}  // namespace vh
