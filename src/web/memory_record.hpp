#pragma once

#include <string>
#include <string_view>

#include "app/player_files.hpp"

namespace vh {

// The flight record in the page: its rows gathered in memory, which the
// page offers as a download (the browser keeps no file of its own).
class MemoryRecord final : public RecordSink {
public:
    // The rows go to `text`, which outlives the recorder.
    explicit MemoryRecord(std::string& text) : text_(text) {}

    Status append(std::string_view rows) override {
        text_.append(rows);
        return {};
    }
    Status finish() override { return {}; }

private:
    std::string& text_;
};

}  // namespace vh
