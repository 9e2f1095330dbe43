#pragma once

#include <iosfwd>

#include "main/command_line.hpp"
#include "terrain/result.hpp"

namespace vh {

// Runner of the Launch mode: loads everything a flight needs, then runs the
// self-test (smoke) or the windowed flight.
Status launch(const LaunchOptions& options, std::ostream& out);

}  // namespace vh
