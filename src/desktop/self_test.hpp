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

// The self-test's flight: the autopilot flies the whole route in fixed time
// steps until the training completes, reporting each confirmed objective.
Status fly_route(FlightContext& context, std::ostream& out);

// The self-test's benchmark frame: the orbit turns a tenth of a circle and
// tilts a step, then the frame and the completion panel are drawn. The
// self-test draws ten of these after the flight, at the landing.
void draw_benchmark_frame(FlightContext& context, int frame);

}  // namespace vh
