#include "desktop/user_files.hpp"

#include <cstdlib>
#include <system_error>

#include "app/screenshot.hpp"
#include "core/safe_write.hpp"
#include "formats/png_writer.hpp"

namespace vh {

std::optional<std::filesystem::path> user_base_folder(const char* xdg_value, const char* home,
                                                      std::string_view under_home) {
    if (xdg_value != nullptr && xdg_value[0] == '/') return std::filesystem::path(xdg_value);
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / under_home;
    return std::nullopt;
}

std::optional<std::filesystem::path> screenshot_folder(const char* xdg_data_home, const char* home) {
    const auto base = user_base_folder(xdg_data_home, home, ".local/share");
    if (!base) return std::nullopt;
    return *base / "varnholt3-mvp" / "screenshots";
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
        if (written) written = write_file_safely(path, png, {});
        if (written) return path;
        if (written.error().kind != WriteErrorKind::Exists) return std::unexpected(std::move(written).error());
    }
    return std::unexpected(folder.string() + ": too many screenshots in one second");
}

TextResult<std::string> save_screenshot(const Framebuffer& framebuffer, const std::filesystem::path& folder,
                                        const std::tm& local_time) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(folder.string() + ": " + error.message());
    const std::vector<std::uint8_t> png = VH_TRY(encode_png(framebuffer));
    return save_screenshot(png, folder, local_time);
}

DesktopFiles DesktopFiles::from_environment() {
    return DesktopFiles(screenshot_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
}

TextResult<std::string> DesktopFiles::save_screenshot(std::span<const std::uint8_t> png) {
    if (!screenshot_folder_) return std::unexpected("no XDG_DATA_HOME or HOME to put it in");
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return vh::save_screenshot(png, *screenshot_folder_, local);
}

}  // namespace vh
