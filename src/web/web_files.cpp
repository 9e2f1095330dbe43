/*
 * Names screenshots and flight records by local time and queues them as downloads, and keeps best
 * runs in the page's storage. Both kinds of download join the back of one queue, which the page
 * empties from the front, but each kind numbers its names by its own Stamps. Best runs pass
 * straight to the PageStorage under a prefixed key.
 */
#include "web/web_files.hpp"

#include <ctime>

#include "app/screenshot.hpp"
#include "training/best_run.hpp"

namespace vh {
namespace {

constexpr std::string_view kBestsKey = "varnholt3-mvp/bests/";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

std::string WebFiles::stamped_name(Stamps& stamps, std::time_t utc_seconds, std::string_view extension) const {
    // The browser knows no time zone of the program's own: the page's
    // offset makes the clock's UTC local.
    const std::time_t local_seconds = utc_seconds + std::time_t{utc_offset_minutes_} * 60;
    std::tm local{};
    gmtime_r(&local_seconds, &local);
    // Always made with number 1, so that two names of the same second compare equal whatever
    // number each ends up with.
    const std::string stamp = screenshot_name(local, 1);
    // Three files in one second get 1, 2 and 3; the next one with a different stamp starts again
    // at 1.
    stamps.same = stamp == stamps.last ? stamps.same + 1 : 1;
    stamps.last = stamp;
    // The screenshot's name with the file's own extension.
    std::string name = screenshot_name(local, stamps.same);
    name.resize(name.size() - std::string_view(".png").size());
    return name.append(extension);
}

TextResult<std::string> WebFiles::save_screenshot(std::span<const std::uint8_t> png) {
    return save_screenshot_at(png, std::time(nullptr));
}

std::string WebFiles::save_screenshot_at(std::span<const std::uint8_t> png, std::time_t utc_seconds) {
    Download shot{stamped_name(screenshots_, utc_seconds, ".png"), "image/png", {png.begin(), png.end()}};
    // Copied before the move below, which leaves shot.name unspecified.
    std::string name = shot.name;
    downloads_.push_back(std::move(shot));
    return name;
}

std::string WebFiles::offer_record(std::string_view csv) { return offer_record_at(csv, std::time(nullptr)); }

std::string WebFiles::offer_record_at(std::string_view csv, std::time_t utc_seconds) {
    Download record{stamped_name(records_, utc_seconds, ".csv"), "text/csv", bytes_of(csv)};
    std::string name = record.name;
    downloads_.push_back(std::move(record));
    return name;
}

std::string WebFiles::best_run_key(std::string_view name) { return std::string(kBestsKey).append(name); }

TextResult<std::optional<std::string>> WebFiles::read_best_run(std::string_view name) {
    // Without a storage a read finds no best run, which is no error, while a write fails.
    if (!storage_) return std::nullopt;
    const std::string key = best_run_key(name);
    auto text = VH_TRY_WITH(storage_->read(key), prefixed(key));
    // The limit applies to the text already read; a larger one is an error, not a missing run.
    if (text && text->size() > kMaxBestRunFileSize) return std::unexpected(key + ": larger than 16 MiB");
    return text;
}

Status WebFiles::write_best_run(std::string_view name, std::string_view text) {
    if (!storage_) return std::unexpected("no place to keep it");
    const std::string key = best_run_key(name);
    VH_TRY_WITH(storage_->write(key, text), prefixed(key));
    return {};
}

}  // namespace vh
