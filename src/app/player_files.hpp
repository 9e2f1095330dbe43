#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vh {

// The player's files as the flight session reaches them. Where they live
// and how they are written is the front end's business: the desktop keeps
// them in the user's folders through the safe writer, a browser in its own
// storage.
class PlayerFiles {
public:
    virtual ~PlayerFiles() = default;

    // Keeps a screenshot, PNG bytes, under a name of its own that no other
    // file has; the answer says where it went, or why it could not be kept.
    virtual TextResult<std::string> save_screenshot(std::span<const std::uint8_t> png) = 0;

    // Whether best runs are kept at all: the ones below do something.
    virtual bool keeps_best_runs() const { return false; }
    // The best run kept under `name` (best_run_name: a file name without
    // folders), as its text; none when there is none yet; or why it could
    // not be read. A front end with no place for bests has none.
    virtual TextResult<std::optional<std::string>> read_best_run(std::string_view name) {
        (void)name;
        return std::nullopt;
    }
    // Keeps `text` as the best run under `name`, in place of the one before
    // it, whole or not at all.
    virtual Status write_best_run(std::string_view name, std::string_view text) {
        (void)name;
        (void)text;
        return std::unexpected("no place to keep it");
    }
};

// Where the flight record goes while the flight goes on. Its rows must
// outlive whatever ends the program, so each piece handed over is the
// front end's to keep at once.
class RecordSink {
public:
    virtual ~RecordSink() = default;

    // Adds whole rows (the header with the first); the first call gives the
    // record its name. A failure adds nothing and ends the recording.
    virtual Status append(std::string_view rows) = 0;
    // Everything appended is kept for good.
    virtual Status finish() = 0;
};

}  // namespace vh
