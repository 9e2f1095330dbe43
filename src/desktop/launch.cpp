#include "desktop/launch.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/safe_text.hpp"
#include "desktop/course_files.hpp"
#include "desktop/record_file.hpp"
#include "desktop/sdl_window.hpp"
#include "desktop/self_test.hpp"
#include "desktop/settings_file.hpp"
#include "desktop/user_files.hpp"
#include "desktop/window_loop.hpp"

namespace vh {

Status launch(const LaunchOptions& options, std::ostream& out) {
    FlightContext context = VH_TRY(prepare_flight(options));
    std::optional<FlightRecorder> recorder;
    if (options.record_path) {
        std::vector<std::string> inputs{kArchivePath};
        if (options.training_path) inputs.push_back(*options.training_path);
        recorder = VH_TRY(open_flight_record(*options.record_path, inputs, options.force));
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
            setup.remember_aids = [path = *file](const AidSettings& aids, std::string_view course) {
                return remember_aids(path, aids, course);
            };
            setup.settings = read.settings;
        }
        // The courses beside the archive, unless the route was given.
        if (!options.training_path) setup.courses = find_courses(kCourseFolder);
        // The player's screenshots and best runs.
        DesktopFiles files = DesktopFiles::from_environment(true);
        return run_window(context, create_sdl_window, clock, setup, files);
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
