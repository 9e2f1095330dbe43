#include "app/user_files.hpp"

#include <unistd.h>

#include <cerrno>

namespace vh {

std::optional<std::filesystem::path> user_base_folder(const char* xdg_value, const char* home,
                                                      std::string_view under_home) {
    if (xdg_value != nullptr && xdg_value[0] == '/') return std::filesystem::path(xdg_value);
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / under_home;
    return std::nullopt;
}

bool write_all(int fd, std::span<const char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace vh
