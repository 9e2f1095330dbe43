#include "web/web_files.hpp"

#include <ctime>

#include "app/screenshot.hpp"

namespace vh {

TextResult<std::string> WebFiles::save_screenshot(std::span<const std::uint8_t> png) {
    return save_screenshot_at(png, std::time(nullptr));
}

std::string WebFiles::save_screenshot_at(std::span<const std::uint8_t> png, std::time_t utc_seconds) {
    // The browser knows no time zone of the program's own: the page's
    // offset makes the clock's UTC local.
    const std::time_t local_seconds = utc_seconds + std::time_t{utc_offset_minutes_} * 60;
    std::tm local{};
    gmtime_r(&local_seconds, &local);
    const std::string stamp = screenshot_name(local, 1);
    same_stamp_ = stamp == last_stamp_ ? same_stamp_ + 1 : 1;
    last_stamp_ = stamp;
    Download shot{screenshot_name(local, same_stamp_), {png.begin(), png.end()}};
    std::string name = shot.name;
    downloads_.push_back(std::move(shot));
    return name;
}

}  // namespace vh
