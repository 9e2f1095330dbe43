/*
 * Picks a per-user base folder from values the caller passes in; an empty or relative first value
 * falls through to the home folder.
 */
#include "app/user_files.hpp"

namespace vh {

std::optional<std::filesystem::path> user_base_folder(const char* xdg_value, const char* home,
                                                      std::string_view under_home) {
    if (xdg_value != nullptr && xdg_value[0] == '/') return std::filesystem::path(xdg_value);
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / under_home;
    return std::nullopt;
}

}  // namespace vh
