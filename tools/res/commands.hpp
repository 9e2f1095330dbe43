#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/safe_write.hpp"
#include "res/command_line.hpp"

namespace vh::res {

// What the tool says when what it printed could not be written.
inline constexpr const char* kOutputFailed = "Failed to write to standard output";

// The rules for every file the tool writes: never one of the files it reads
// (`inputs`, compared as files, not as names), and never over an existing
// file unless `force` is on.
WritePolicy write_policy(const std::vector<std::string>& inputs, bool force);

// Carries out one command. What it prints (the usage, the listing, the
// paths it wrote) goes to `out`, a note about the result to `err`.
Status run_command(const Command& command, std::ostream& out, std::ostream& err);

// The whole tool: walks the arguments (without the program's name), runs
// the command, and on failure writes the one error text and a line feed to
// `err`. Returns the exit status, 0 or 1.
int run(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vh::res
