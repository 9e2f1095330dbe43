#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vh {

// The browser's storage for the page's address: texts under names, kept
// across reloads until the player clears the site's data. The page keeps
// them in localStorage, whose reads and writes answer at once, as a flight
// session reads and keeps its best runs in the middle of a frame.
class PageStorage {
public:
    virtual ~PageStorage() = default;

    // The text under `key`; none when there is none; or why the storage
    // could not be read.
    virtual TextResult<std::optional<std::string>> read(std::string_view key) = 0;
    // Keeps `text` under `key` in place of the text before, whole or not at
    // all; the error says why not (a full storage).
    virtual Status write(std::string_view key, std::string_view text) = 0;
};

}  // namespace vh
