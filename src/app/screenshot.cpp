#include "app/screenshot.hpp"

#include <charconv>
#include <system_error>

#include "app/user_files.hpp"
#include "core/safe_write.hpp"
#include "formats/png_writer.hpp"

namespace vh {
namespace {

void append_padded(std::string& s, int value, int digits) {
    char buffer[16]{};
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const auto length = static_cast<int>(end - buffer);
    for (int i = length; i < digits; ++i) s += '0';
    s.append(buffer, end);
}

}  // namespace

std::optional<std::filesystem::path> screenshot_folder(const char* xdg_data_home, const char* home) {
    const auto base = user_base_folder(xdg_data_home, home, ".local/share");
    if (!base) return std::nullopt;
    return *base / "varnholt3-mvp" / "screenshots";
}

std::string screenshot_name(const std::tm& t, unsigned n) {
    std::string name = "varnholt3-";
    append_padded(name, t.tm_year + 1900, 4);
    append_padded(name, t.tm_mon + 1, 2);
    append_padded(name, t.tm_mday, 2);
    name += '-';
    append_padded(name, t.tm_hour, 2);
    append_padded(name, t.tm_min, 2);
    append_padded(name, t.tm_sec, 2);
    if (n >= 2) {
        name += '-';
        append_padded(name, static_cast<int>(n), 1);
    }
    name += ".png";
    return name;
}

TextResult<std::string> save_screenshot(const Framebuffer& framebuffer, const std::filesystem::path& folder,
                                        const std::tm& local_time) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(folder.string() + ": " + error.message());
    const std::vector<std::uint8_t> png = VH_TRY(encode_png(framebuffer));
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

}  // namespace vh
