/*
 * Opens and saves the editor's route file under a write policy. Opening checks that the path can
 * be written before it reads and parses the text, so an unwritable path is reported whatever the
 * file holds.
 */
#include "desktop/route_editing.hpp"

#include <cerrno>
#include <cstring>
#include <span>

#include "core/file_read.hpp"

namespace vh {

Status DesktopRouteFile::save(std::string_view text) {
    const WriteStatus written =
        write_file_safely(path_, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), policy_);
    if (!written) return std::unexpected(std::string(written.error()));
    return {};
}

TextResult<RouteDraft> open_route_draft(const std::string& path, const WritePolicy& policy) {
    VH_TRY_WITH(check_writable(path, policy), [](const WriteError& e) { return "Erro ao gravar " + std::string(e); });
    const auto bytes = read_small_file(path, kMaxRouteFileSize);
    if (!bytes) {
        const FileReadError& e = bytes.error();
        // ENOENT is the one read error that is not a failure. The kinds with their own text must
        // be tested before the last return, which takes its reason from os_error.
        if (e.kind == FileReadError::Kind::Os && e.os_error == ENOENT) return RouteDraft::blank();
        if (e.kind == FileReadError::Kind::NotRegularFile) return std::unexpected(path + ": not a regular file");
        if (e.kind == FileReadError::Kind::TooLarge)
            return std::unexpected(path + ": larger than 1 MiB, too large for a route file");
        return std::unexpected(path + ": " + std::strerror(e.os_error));
    }
    return VH_TRY_WITH(RouteDraft::parse(*bytes), prefixed(path));
}

}  // namespace vh
