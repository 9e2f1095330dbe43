/*
 * Works out the player's folders from environment values and keeps screenshots and best runs in
 * them. DesktopFiles holds the two folders, either of which may be absent, and its methods turn an
 * absent folder into an error or an empty answer. Screenshots go through the free save_screenshot,
 * which looks for an unused name, while a best run has one fixed name and replaces the file before
 * it. Both kinds of write make the folder first and then use the same safe writer.
 */
#include "desktop/user_files.hpp"

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "app/screenshot.hpp"
#include "core/file_read.hpp"
#include "core/safe_write.hpp"
#include "formats/png_writer.hpp"
#include "training/best_run.hpp"

namespace vh {

std::optional<std::filesystem::path> user_base_folder(const char* xdg_value, const char* home,
                                                      std::string_view under_home) {
    // An empty value fails the slash test on its terminating zero, and a relative one such as
    // `data` fails it too; both fall through to HOME, as if the variable were unset.
    if (xdg_value != nullptr && xdg_value[0] == '/') return std::filesystem::path(xdg_value);
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / under_home;
    return std::nullopt;
}

std::optional<std::filesystem::path> screenshot_folder(const char* xdg_data_home, const char* home) {
    const auto base = user_base_folder(xdg_data_home, home, ".local/share");
    if (!base) return std::nullopt;
    return *base / "varnholt3-mvp" / "screenshots";
}

std::optional<std::filesystem::path> bests_folder(const char* xdg_data_home, const char* home) {
    const auto base = user_base_folder(xdg_data_home, home, ".local/share");
    if (!base) return std::nullopt;
    return *base / "varnholt3-mvp" / "bests";
}

TextResult<std::string> save_screenshot(std::span<const std::uint8_t> png, const std::filesystem::path& folder,
                                        const std::tm& local_time) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(folder.string() + ": " + error.message());
    // A few thousand shots in one second would be absurd; stop well short of looping forever.
    for (unsigned n = 1; n <= 1000; ++n) {
        const std::string path = (folder / screenshot_name(local_time, n)).string();
        // A name that is taken is passed over before the picture is written;
        // one taken meanwhile is refused by the writer's exclusive rename.
        WriteStatus written = check_writable(path, {});
        // The writer can still report a taken name after the check passed, so both results end in
        // the same test below.
        if (written) written = write_file_safely(path, png, {});
        if (written) return path;
        // Only a taken name is worth another number. Any other error is returned at once with its
        // own reason, instead of being tried again up to 1000 times.
        if (written.error().kind != WriteErrorKind::Exists) return std::unexpected(std::move(written).error());
    }
    return std::unexpected(folder.string() + ": too many screenshots in one second");
}

TextResult<std::string> save_screenshot(const Framebuffer& framebuffer, const std::filesystem::path& folder,
                                        const std::tm& local_time) {
    std::error_code error;
    // Made before the encoding, so that a folder that cannot be used is reported without encoding
    // the picture. The overload called at the end repeats this step and finds the folder in place.
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(folder.string() + ": " + error.message());
    const std::vector<std::uint8_t> png = VH_TRY(encode_png(framebuffer));
    return save_screenshot(png, folder, local_time);
}

// Without `best_runs` the bests folder stays empty, which makes keeps_best_runs false, reads find
// nothing and writes fail. The paths copy the text that getenv points to, so later changes to the
// environment do not reach this object.
DesktopFiles DesktopFiles::from_environment(bool best_runs) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    return DesktopFiles(screenshot_folder(data, home), best_runs ? bests_folder(data, home) : std::nullopt);
}

namespace {

// A best run's name is one file's name in the bests folder, nothing else.
bool plain_name(std::string_view name) {
    // Joining paths with `/` drops the folder when the right side is absolute, and `..` climbs out
    // of it, so a slash anywhere and both dot names are refused. A zero byte would cut the path
    // short where it is passed on as a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

TextResult<std::optional<std::string>> DesktopFiles::read_best_run(std::string_view name) {
    // No folder or an unusable name reads as no best run, not as an error; write_best_run reports
    // both.
    if (!bests_folder_ || !plain_name(name)) return std::nullopt;
    const std::string path = (*bests_folder_ / name).string();
    const auto bytes = read_small_file(path, kMaxBestRunFileSize);
    if (bytes) return std::string(bytes->begin(), bytes->end());
    const FileReadError& e = bytes.error();
    switch (e.kind) {
    case FileReadError::Kind::Os:
        // A missing file means no run has been kept yet, so the caller gets an empty optional.
        // Other system errors are passed on with the path.
        if (e.os_error == ENOENT) return std::nullopt;
        return std::unexpected(path + ": " + std::strerror(e.os_error));
    case FileReadError::Kind::TooLarge: return std::unexpected(path + ": larger than 16 MiB");
    case FileReadError::Kind::NotRegularFile: break;
    }
    return std::unexpected(path + ": not a regular file");
}

Status DesktopFiles::write_best_run(std::string_view name, std::string_view text) {
    if (!bests_folder_) return std::unexpected("no XDG_DATA_HOME or HOME to put it in");
    if (!plain_name(name)) return std::unexpected(std::string(name) + ": not a file name");
    std::error_code error;
    std::filesystem::create_directories(*bests_folder_, error);
    if (error) return std::unexpected(bests_folder_->string() + ": " + error.message());
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    VH_TRY(write_file_safely((*bests_folder_ / name).string(), bytes,
                             WritePolicy{.replace = true, .inputs = {}, .replace_hint = {}}));
    return {};
}

TextResult<std::string> DesktopFiles::save_screenshot(std::span<const std::uint8_t> png) {
    if (!screenshot_folder_) return std::unexpected("no XDG_DATA_HOME or HOME to put it in");
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The `vh::` is needed: inside the class the plain name finds the member, which hides the free
    // functions.
    return vh::save_screenshot(png, *screenshot_folder_, local);
}

}  // namespace vh
