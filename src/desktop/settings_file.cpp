/*
 * Finds the settings file, loads it, and rewrites parts of it for the two remember calls. Both of
 * those pass a change function to one template, which resolves a link, reads the present text,
 * lets the function make the new text, and writes that back only if it differs. Loading always
 * yields settings: a file that cannot be read gives the defaults together with one problem that
 * says why. Rewriting is stricter and stops with an error instead, before it has touched the file.
 */
#include "desktop/settings_file.hpp"

#include <cstring>
#include <string>
#include <system_error>

#include "core/file_read.hpp"
#include "core/safe_write.hpp"
#include "desktop/user_files.hpp"

namespace vh {
namespace {

std::string why_not_read(const SmallFileError& e) {
    switch (e.kind) {
    case SmallFileError::Kind::Os:
        return std::strerror(e.os_error);
    case SmallFileError::Kind::TooLarge:
        return "larger than 64 KiB";
    case SmallFileError::Kind::NotRegularFile:
        break;
    }
    return "not a regular file";
}

constexpr std::string_view kLeftAsItIs = "; the file is left as it is";

}  // namespace

std::optional<std::filesystem::path> settings_path(const char* xdg_config_home, const char* home) {
    const auto base = user_base_folder(xdg_config_home, home, ".config");
    if (!base) return std::nullopt;
    return *base / "varnholt3-mvp" / "settings.ini";
}

SettingsRead load_settings(const std::filesystem::path& file) {
    const auto bytes = read_small_file(file.string(), kMaxSettingsFileSize);
    if (!bytes) {
        const SmallFileError& e = bytes.error();
        if (e.kind == SmallFileError::Kind::Os && e.os_error == ENOENT) return {};
        return {Settings{}, {{0, why_not_read(e)}}};
    }
    return parse_settings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

namespace {

// Writes what `change` makes of the settings file's text, as
// remember_settings describes.
template <class Change>
Status rewrite_settings(const std::filesystem::path& file, Change&& change) {
    std::error_code error;
    // A link stays a link: the file it names is the one written.
    std::filesystem::path target = file;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as one.
    // For a plain or missing path `target` stays equal to `file`, which the test after the read
    // relies on.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
        // canonical needs the target to exist, so a dangling link ends here with an error and no
        // file is made at its far end.
        target = std::filesystem::canonical(file, error);
        if (error) return std::unexpected(file.string() + ": " + error.message() + std::string(kLeftAsItIs));
    }
    std::string text;
    if (const auto bytes = read_small_file(target.string(), kMaxSettingsFileSize)) {
        text.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    } else if (bytes.error().kind != SmallFileError::Kind::Os || bytes.error().os_error != ENOENT || target != file) {
        // A missing file passes with empty text only when the path was no link; a link's target
        // that vanished after canonical found it is an error.
        return std::unexpected(target.string() + ": " + why_not_read(bytes.error()) + std::string(kLeftAsItIs));
    }
    const auto changed = change(std::string_view(text));
    if (!changed) {
        const SettingsProblem& p = changed.error();
        const std::string where = p.line == 0 ? target.string() : target.string() + ":" + std::to_string(p.line);
        return std::unexpected(where + ": " + p.what + std::string(kLeftAsItIs));
    }
    // Equal text needs no write, so a missing file is not created for an empty result either.
    if (*changed == text) return {};

    std::filesystem::create_directories(target.parent_path(), error);
    if (error) return std::unexpected(target.parent_path().string() + ": " + error.message());
    // A crash leaves the old file or the new, never half of one.
    return write_file_safely(target.string(),
                             std::span(reinterpret_cast<const std::uint8_t*>(changed->data()), changed->size()),
                             WritePolicy{.replace = true, .inputs = {}, .replace_hint = {}});
}

}  // namespace

Status remember_settings(const std::filesystem::path& file, bool muted, bool fullscreen) {
    return rewrite_settings(file, [&](std::string_view text) { return remembered_settings(text, muted, fullscreen); });
}

Status remember_aids(const std::filesystem::path& file, const AidSettings& aids, std::string_view course) {
    return rewrite_settings(file, [&](std::string_view text) { return remembered_aids(text, aids, course); });
}

}  // namespace vh
