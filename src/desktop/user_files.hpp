#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/player_files.hpp"
#include "core/framebuffer.hpp"
#include "core/result.hpp"

namespace vh {

// A per-user base folder after the XDG rule: the variable's value when it
// is an absolute path, otherwise `$HOME/<under_home>`; none when neither
// is known.
std::optional<std::filesystem::path> user_base_folder(const char* xdg_value, const char* home,
                                                      std::string_view under_home);

// Where screenshots go: `<data home>/varnholt3-mvp/screenshots`, the data
// home being $XDG_DATA_HOME when it is an absolute path, otherwise
// $HOME/.local/share. None when neither is known. Never the data folder the
// program reads its archive from.
std::optional<std::filesystem::path> screenshot_folder(const char* xdg_data_home, const char* home);

// Where best runs go: `<data home>/varnholt3-mvp/bests`, as screenshot_folder.
std::optional<std::filesystem::path> bests_folder(const char* xdg_data_home, const char* home);

// Writes a screenshot's PNG bytes in `folder` (made when missing), through
// the one safe writer, under the name of `local_time`. An existing file is
// never replaced: the next free suffix is taken. Anything else at a name (a
// symbolic link, a pipe) is refused with its name, never written through.
// Returns the file's path, or why it could not be written.
TextResult<std::string> save_screenshot(std::span<const std::uint8_t> png, const std::filesystem::path& folder,
                                        const std::tm& local_time);
// The same for the framebuffer, at its own size.
TextResult<std::string> save_screenshot(const Framebuffer& framebuffer, const std::filesystem::path& folder,
                                        const std::tm& local_time);

// The player's files on the desktop: screenshots in the screenshot folder
// named after the local time, best runs in the bests folder by their names.
class DesktopFiles final : public PlayerFiles {
public:
    // The folders the environment names (XDG_DATA_HOME, HOME); best runs
    // only when asked for: the program keeps them, a window run from other
    // code keeps only its screenshots.
    static DesktopFiles from_environment(bool best_runs = false);
    explicit DesktopFiles(std::optional<std::filesystem::path> screenshot_folder,
                          std::optional<std::filesystem::path> bests_folder = std::nullopt)
        : screenshot_folder_(std::move(screenshot_folder)), bests_folder_(std::move(bests_folder)) {}

    TextResult<std::string> save_screenshot(std::span<const std::uint8_t> png) override;
    bool keeps_best_runs() const override { return bests_folder_.has_value(); }
    // Only a regular file is read, of at most kMaxBestRunFileSize; a name
    // with a folder in it names no best run.
    TextResult<std::optional<std::string>> read_best_run(std::string_view name) override;
    // Through the safe writer, replacing the file before it (never a link
    // or anything but a regular file); the folder is made when missing.
    Status write_best_run(std::string_view name, std::string_view text) override;

private:
    std::optional<std::filesystem::path> screenshot_folder_;
    std::optional<std::filesystem::path> bests_folder_;
};

}  // namespace vh
