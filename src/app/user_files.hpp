#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace vh {

// A per-user base folder after the XDG rule: the variable's value when it
// is an absolute path, otherwise `$HOME/<under_home>`; none when neither
// is known.
std::optional<std::filesystem::path> user_base_folder(const char* xdg_value, const char* home,
                                                      std::string_view under_home);

// Writes all of `bytes` to `fd`, going on after interruptions; false with
// errno set when the system refuses.
bool write_all(int fd, std::span<const char> bytes);

}  // namespace vh
