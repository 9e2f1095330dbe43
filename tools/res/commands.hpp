#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "core/result.hpp"
#include "res/command_line.hpp"

namespace vh::res {

// Carries out one command. What it prints (the usage, the listing, the
// paths it wrote) goes to `out`.
Status run_command(const Command& command, std::ostream& out);

// The whole tool: walks the arguments (without the program's name), runs
// the command, and on failure writes the one error text and a line feed to
// `err`. Returns the exit status, 0 or 1.
int run(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vh::res
