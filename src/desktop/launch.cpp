#include "desktop/launch.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/safe_text.hpp"
#include "desktop/course_files.hpp"
#include "desktop/record_file.hpp"
#include "desktop/route_editing.hpp"
#include "desktop/sdl_window.hpp"
#include "desktop/self_test.hpp"
#include "desktop/settings_file.hpp"
#include "desktop/user_files.hpp"
#include "desktop/window_loop.hpp"

namespace vh {
namespace {

// The settings file: each problem is one warning line, here and on screen;
// the good lines apply. Whether it may be written back is decided when it
// is, from what the file holds then.
PlayerSetup player_setup() {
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
    return setup;
}

// The record of --replay, read whole before the window opens: it must be a
// record, hold a flight, and have been flown on the context's route and
// terrain when it says where it was flown.
TextResult<FlightReplay> read_replay(const std::string& path, const FlightContext& context) {
    FlightReplay replay;
    VH_TRY(visit_flight_record(path, [&replay](const FlightRecordRow& row) { replay.add(row); }));
    if (replay.empty()) return std::unexpected(path + ": holds no flight");
    VH_TRY_WITH(check_flight_record_origin(replay.origin(),
                                           {.route = context.route_digest, .terrain = context.terrain.digest()}),
                prefixed(path));
    return replay;
}

// --edit-route: the editor on the archive's terrain, with the helicopter
// for its flights. The file is opened (or found missing) before the window.
Status edit_route(const LaunchOptions& options) {
    LaunchOptions terrain_only = options;
    terrain_only.training_path.reset();
    FlightContext context = VH_TRY(prepare_flight(terrain_only, kArchivePath, UnfittingRoute::Allowed));
    const std::string& path = *options.edit_route_path;
    WritePolicy policy{.replace = true, .inputs = {}, .replace_hint = {}};
    if (auto archive = identity_of(kArchivePath)) policy.inputs.push_back(*archive);
    RouteDraft draft = VH_TRY(open_route_draft(path, policy));
    DesktopRouteFile file(path, policy);
    SteadyClock clock;
    const PlayerSetup setup = player_setup();
    DesktopFiles files = DesktopFiles::from_environment();
    return run_editor_window(context, std::move(draft), file, create_sdl_window, clock, setup, files);
}

}  // namespace

Status launch(const LaunchOptions& options, std::ostream& out) {
    if (options.edit_route_path && !options.smoke) return edit_route(options);
    FlightContext context = VH_TRY(prepare_flight(options));
    // A replay is checked before the window opens, as a route is.
    std::optional<FlightReplay> replay;
    if (options.replay_path && !options.smoke) replay = VH_TRY(read_replay(*options.replay_path, context));
    std::optional<FlightRecorder> recorder;
    if (options.record_path) {
        std::vector<std::string> inputs{kArchivePath};
        if (options.training_path) inputs.push_back(*options.training_path);
        if (options.replay_path) inputs.push_back(*options.replay_path);
        const FlightRecordOrigin origin{.route = context.route_digest, .terrain = context.terrain.digest()};
        recorder = VH_TRY(open_flight_record(*options.record_path, inputs, origin, options.force));
        context.recorder = &*recorder;
    }
    SteadyClock clock;
    const auto fly = [&]() -> Status {
        if (options.smoke) return run_self_test(context, out, clock);
        PlayerSetup setup = player_setup();
        if (replay) {
            DesktopFiles files = DesktopFiles::from_environment();
            return run_replay_window(context, std::move(*replay), create_sdl_window, clock, setup, files);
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
