#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "desktop/launch_options.hpp"

namespace vh {

namespace mode {
struct Help {
    bool operator==(const Help&) const = default;
};
struct CheckMissions {
    bool operator==(const CheckMissions&) const = default;
};
struct TraceMission {
    std::string mission_name;
    std::vector<std::string> conditions;
    bool operator==(const TraceMission&) const = default;
};
struct Launch {
    LaunchOptions options;
    bool operator==(const Launch&) const = default;
};
}  // namespace mode

// The outcome of walking the command line.
using RunMode = std::variant<mode::Help, mode::CheckMissions, mode::TraceMission, mode::Launch>;

// Walks the arguments (without the program's name) from left to right.
TextResult<RunMode> parse_command_line(std::span<const std::string> args);

// The usage text, three lines each ended by a line feed.
extern const char* const kUsageText;

// What a run says when its report could not be written to standard output.
inline constexpr const char* kOutputFailed = "Erro ao escrever na saida padrao";

// Carries out a mode: prints the usage text, or hands the mode to its runner.
// Reports and progress go to `out`; a failure's text and a line feed go to
// `err`. Returns the exit status, 0 or 1.
int run(const RunMode& mode, std::ostream& out, std::ostream& err);

}  // namespace vh
