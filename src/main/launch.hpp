#pragma once

#include <iosfwd>

#include "main/command_line.hpp"
#include "main/prepare_flight.hpp"
#include "terrain/result.hpp"

namespace vh {

// Runner of the Launch mode: prepare_flight, then the self-test (smoke) or
// the windowed flight.
Status launch(const LaunchOptions& options, std::ostream& out);

}  // namespace vh
