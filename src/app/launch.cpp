#include "app/launch.hpp"

#include <cstdlib>
#include <iostream>

#include "app/sdl_window.hpp"
#include "app/self_test.hpp"
#include "app/window_loop.hpp"

namespace vh {

Status launch(const LaunchOptions& options, std::ostream& out) {
    FlightContext context = VH_TRY(prepare_flight(options));
    SteadyClock clock;
    if (options.smoke) return run_self_test(context, out, clock);
    // The settings file: a file that is not right is reported in one line
    // and the flight starts with the defaults.
    PlayerSetup setup;
    if (const auto file = settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))) {
        SettingsRead read = load_settings(*file);
        if (read.warning) {
            std::cerr << *read.warning << '\n';
        } else {
            // Only a file that was read whole is written back.
            setup.remember = [path = *file](bool muted, bool fullscreen) {
                return remember_settings(path, muted, fullscreen);
            };
        }
        setup.settings = read.settings;
    }
    return run_window(context, create_sdl_window, clock, setup);
}

}  // namespace vh
