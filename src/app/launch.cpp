#include "app/launch.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/sdl_window.hpp"
#include "app/self_test.hpp"
#include "app/window_loop.hpp"
#include "core/safe_text.hpp"

namespace vh {

Status launch(const LaunchOptions& options, std::ostream& out) {
    FlightContext context = VH_TRY(prepare_flight(options));
    std::optional<FlightRecorder> recorder;
    if (options.record_path) {
        std::vector<std::string> inputs{kArchivePath};
        if (options.training_path) inputs.push_back(*options.training_path);
        recorder = VH_TRY(FlightRecorder::open(*options.record_path, inputs, options.force));
        context.recorder = &*recorder;
    }
    SteadyClock clock;
    const auto fly = [&]() -> Status {
        if (options.smoke) return run_self_test(context, out, clock);
        // The settings file: a file that is not right is reported in one line
        // and the flight starts with the defaults.
        PlayerSetup setup;
        if (const auto file = settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))) {
            SettingsRead read = load_settings(*file);
            if (read.warning) {
                std::cerr << escape_text(*read.warning) << '\n';
            } else {
                // Only a file that was read whole is written back.
                setup.remember = [path = *file](bool muted, bool fullscreen) {
                    return remember_settings(path, muted, fullscreen);
                };
            }
            setup.settings = read.settings;
        }
        return run_window(context, create_sdl_window, clock, setup);
    };
    const Status flown = fly();
    // The record of a flight that failed is kept too: it shows how.
    if (recorder) {
        const Status recorded = recorder->finish();
        if (flown && !recorded) return recorded;
    }
    return flown;
}

}  // namespace vh
