#include "app/launch.hpp"

#include "app/sdl_window.hpp"
#include "app/self_test.hpp"
#include "app/window_loop.hpp"

namespace vh {

Status launch(const LaunchOptions& options, std::ostream& out) {
    FlightContext context = VH_TRY(prepare_flight(options));
    SteadyClock clock;
    if (options.smoke) return run_self_test(context, out, clock);
    return run_window(context, create_sdl_window, clock);
}

}  // namespace vh
