#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vh {

// The route file the route editor works on, as the front end keeps it: the
// desktop writes the file it was started on through the safe writer (the
// file itself may be replaced), a browser offers the text as a download.
class RouteFile {
public:
    virtual ~RouteFile() = default;

    // The file's name as the editor shows it.
    virtual std::string name() const = 0;
    // Keeps the route's whole text in place of the file's.
    virtual Status save(std::string_view text) = 0;
};

}  // namespace vh
