/*
 * Turns the arguments into one RunMode and carries it out. parse_command_line gathers flight
 * options into a LaunchOptions until the arguments run out, or until one of them settles another
 * mode or an error. run then visits the mode, and the Status it gets back, together with the state
 * of the output stream, decides the exit status.
 */
#include "desktop/command_line.hpp"

#include <ostream>

#include "desktop/launch.hpp"
#include "core/safe_text.hpp"
#include "missions/check_missions.hpp"
#include "missions/trace_mission.hpp"

namespace vh {

const char* const kUsageText =
    "varnholt3-mvp [--1080p | --4k] [--demo | --smoke] [--cockpit] [--training <arquivo>]\n"
    "varnholt3-mvp --check-missions\n"
    "varnholt3-mvp --trace-mission <file.mis> ['condition, arg' ...]\n";

TextResult<RunMode> parse_command_line(std::span<const std::string> args) {
    LaunchOptions options;
    // Of two size options the later one wins. A mode found on the way returns at once, dropping
    // the flight options gathered so far.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--4k") {
            options.width = 3840;
            options.height = 2160;
        } else if (arg == "--1080p") {
            options.width = 1920;
            options.height = 1080;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--smoke") {
            options.smoke = true;
        } else if (arg == "--cockpit") {
            options.chase_view = false;
        } else if (arg == "--training") {
            if (i + 1 == args.size()) return std::unexpected("Informe o arquivo apos --training");
            // Stepping the index here consumes the value, so even one that looks like an option,
            // as in --training --demo, is taken as the path.
            options.training_path = args[++i];
        } else if (arg == "--record") {
            if (i + 1 == args.size()) return std::unexpected("Informe o arquivo apos --record");
            options.record_path = args[++i];
        } else if (arg == "--replay") {
            if (i + 1 == args.size()) return std::unexpected("Informe o arquivo apos --replay");
            options.replay_path = args[++i];
        } else if (arg == "--edit-route") {
            if (i + 1 == args.size()) return std::unexpected("Informe o arquivo apos --edit-route");
            options.edit_route_path = args[++i];
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--help") {
            return mode::Help{};
        } else if (arg == "--check-missions" && i + 1 == args.size()) {
            // Matches only as the last argument; with more after it, the option ends up in the
            // unknown option error below.
            return mode::CheckMissions{};
        } else if (arg == "--trace-mission") {
            if (i + 1 == args.size())
                return std::unexpected("Expected a .mis filename after --trace-mission");
            // The rest are conditions, whatever they look like: with i = 0 the name is args[1] and
            // the conditions start at args[2], an empty range when the name comes last.
            return mode::TraceMission{args[i + 1], {args.begin() + static_cast<std::ptrdiff_t>(i) + 2, args.end()}};
        } else {
            return std::unexpected("Opcao desconhecida: " + arg);
        }
    }
    return mode::Launch{options};
}

int run(const RunMode& mode, std::ostream& out, std::ostream& err) {
    struct Dispatch {
        std::ostream& out;
        Status operator()(const mode::Help&) const {
            out << kUsageText;
            return {};
        }
        Status operator()(const mode::CheckMissions&) const { return check_missions(kArchivePath, out); }
        Status operator()(const mode::TraceMission& m) const {
            return trace_mission(kArchivePath, m.mission_name, m.conditions, out);
        }
        Status operator()(const mode::Launch& m) const { return launch(m.options, out); }
    };
    const Status status = std::visit(Dispatch{out}, mode);
    // Flushing first lets a write error still hidden by buffering show in the stream state tested
    // next.
    out.flush();
    // A report that could not be written is a failure, not a success.
    if (status && out) return 0;
    // Error texts may quote arguments, paths, names and lines from the data.
    err << (status ? std::string(kOutputFailed) : escape_text(status.error())) << '\n';
    err.flush();
    // When both the runner and the output failed, the runner's error is the one printed.
    return 1;
}

}  // namespace vh
