#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vh {

// A per-user base folder after the XDG rule: the variable's value when it
// is an absolute path, otherwise `$HOME/<under_home>`; none when neither
// is known.
std::optional<std::filesystem::path> user_base_folder(const char* xdg_value, const char* home,
                                                      std::string_view under_home);

}  // namespace vh
