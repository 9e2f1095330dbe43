#include "desktop/launch.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/safe_text.hpp"
#include "desktop/record_file.hpp"
#include "desktop/sdl_window.hpp"
#include "desktop/self_test.hpp"
#include "desktop/settings_file.hpp"
#include "desktop/window_loop.hpp"

namespace vh {

Status launch(const LaunchOptions& options, std::ostream& out) {
    FlightContext context = VH_TRY(prepare_flight(options));
    std::optional<FlightRecorder> recorder;
    if (options.record_path) {
        std::vector<std::string> inputs{kArchivePath};
        if (options.training_path) inputs.push_back(*options.training_path);
        const FlightRecordOrigin origin{.route = context.route_digest, .terrain = context.terrain.digest()};
        recorder = VH_TRY(open_flight_record(*options.record_path, inputs, origin, options.force));
        context.recorder = &*recorder;
    }
    SteadyClock clock;
    const auto fly = [&]() -> Status {
        if (options.smoke) return run_self_test(context, out, clock);
        // The settings file: each problem is one warning line, here and on
        // screen; the good lines apply. Whether it may be written back is
        // decided when it is, from what the file holds then.
        PlayerSetup setup;
        if (const auto file = settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))) {
            SettingsRead read = load_settings(*file);
            for (const SettingsProblem& problem : read.problems) {
                setup.warnings.push_back(escape_text(settings_warning(file->string(), problem)));
                std::cerr << setup.warnings.back() << '\n';
            }
            setup.remember = [path = *file](bool muted, bool fullscreen) {
                return remember_settings(path, muted, fullscreen);
            };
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
