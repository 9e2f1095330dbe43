#include "app/launch.hpp"

#include <optional>
#include <string>
#include <vector>

#include "app/sdl_window.hpp"
#include "app/self_test.hpp"
#include "app/window_loop.hpp"

namespace vh {

Status launch(const LaunchOptions& options, std::ostream& out) {
    FlightContext context = VH_TRY(prepare_flight(options));
    std::optional<FlightRecorder> recorder;
    if (options.record_path) {
        std::vector<std::string> inputs{kArchivePath};
        if (options.training_path) inputs.push_back(*options.training_path);
        recorder = VH_TRY(FlightRecorder::open(*options.record_path, inputs));
        context.recorder = &*recorder;
    }
    SteadyClock clock;
    const Status flown =
        options.smoke ? run_self_test(context, out, clock) : run_window(context, create_sdl_window, clock);
    // The record of a flight that failed is kept too: it shows how.
    if (recorder) {
        const Status recorded = recorder->finish();
        if (flown && !recorded) return recorded;
    }
    return flown;
}

}  // namespace vh
