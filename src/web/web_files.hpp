#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/player_files.hpp"

namespace vh {

// A file the page offers the player to download.
struct Download {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The player's files in the browser: nothing is written anywhere; each
// file is handed to the page, which offers it as a download.
class WebFiles final : public PlayerFiles {
public:
    // Names carry the local time: the page's offset from UTC, in minutes
    // east of Greenwich.
    explicit WebFiles(int utc_offset_minutes) : utc_offset_minutes_(utc_offset_minutes) {}

    // The answer is the file's name: where it is kept is the browser's choice.
    TextResult<std::string> save_screenshot(std::span<const std::uint8_t> png) override;
    // The same at `utc_seconds` since 1970.
    std::string save_screenshot_at(std::span<const std::uint8_t> png, std::time_t utc_seconds);

    // The oldest file not yet taken by the page.
    const Download* waiting() const { return downloads_.empty() ? nullptr : &downloads_.front(); }
    void take() {
        if (!downloads_.empty()) downloads_.pop_front();
    }

private:
    int utc_offset_minutes_;
    std::deque<Download> downloads_;
    // Screenshots taken within one second are numbered from 2.
    std::optional<std::string> last_stamp_;
    unsigned same_stamp_ = 1;
};

}  // namespace vh
