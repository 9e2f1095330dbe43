#pragma once

#include <iosfwd>

#include "app/flight_context.hpp"
#include "app/window.hpp"
#include "core/result.hpp"

namespace vh {

// The headless self-test: training rules, an autopilot flight of the whole
// route, a ten-frame drawing benchmark, a restart check and a picture
// check. Progress and the summary go to `out`.
Status run_self_test(FlightContext& context, std::ostream& out, Clock& clock);

}  // namespace vh
