#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/player_files.hpp"
#include "web/page_storage.hpp"

namespace vh {

// A file the page offers the player to download, with its media type.
struct Download {
    std::string name;
    std::string type;
    std::vector<std::uint8_t> bytes;
};

// The player's files in the browser. Nothing is written to the player's
// disk unasked: screenshots, records and saved routes are handed to the
// page, which offers them as downloads; best runs are kept in the page's
// storage, under "varnholt3-mvp/bests/" and the desktop's file name.
class WebFiles final : public PlayerFiles {
public:
    // Names carry the local time: the page's offset from UTC, in minutes
    // east of Greenwich. Without a storage no best run is kept.
    explicit WebFiles(int utc_offset_minutes, PageStorage* storage = nullptr)
        : utc_offset_minutes_(utc_offset_minutes), storage_(storage) {}

    void set_utc_offset(int minutes) { utc_offset_minutes_ = minutes; }

    // The answer is the file's name: where it is kept is the browser's choice.
    TextResult<std::string> save_screenshot(std::span<const std::uint8_t> png) override;
    // The same at `utc_seconds` since 1970.
    std::string save_screenshot_at(std::span<const std::uint8_t> png, std::time_t utc_seconds);

    bool keeps_best_runs() const override { return storage_ != nullptr; }
    // Errors name the storage's key, as the desktop's name the file.
    TextResult<std::optional<std::string>> read_best_run(std::string_view name) override;
    Status write_best_run(std::string_view name, std::string_view text) override;
    // Where a best run of that name is kept in the page's storage.
    static std::string best_run_key(std::string_view name);

    // A flight record (CSV) offered under the local time's name,
    // varnholt3-YYYYMMDD-HHMMSS.csv, numbered as screenshots are; the
    // answer is that name.
    std::string offer_record(std::string_view csv);
    std::string offer_record_at(std::string_view csv, std::time_t utc_seconds);
    // Any other file, under its own name.
    void offer(Download download) { downloads_.push_back(std::move(download)); }

    // The oldest file not yet taken by the page.
    const Download* waiting() const { return downloads_.empty() ? nullptr : &downloads_.front(); }
    void take() {
        if (!downloads_.empty()) downloads_.pop_front();
    }

private:
    // Names taken within one second are numbered from 2.
    struct Stamps {
        std::optional<std::string> last;
        unsigned same = 1;
    };
    std::string stamped_name(Stamps& stamps, std::time_t utc_seconds, std::string_view extension) const;

    int utc_offset_minutes_;
    PageStorage* storage_;
    std::deque<Download> downloads_;
    Stamps screenshots_, records_;
};

}  // namespace vh
