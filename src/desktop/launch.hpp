#pragma once

#include <iosfwd>

#include "desktop/launch_options.hpp"
#include "desktop/prepare_flight.hpp"
#include "core/result.hpp"

namespace vh {

// Runner of the Launch mode: prepare_flight, then the self-test (smoke) or
// the windowed flight.
Status launch(const LaunchOptions& options, std::ostream& out);

}  // namespace vh
