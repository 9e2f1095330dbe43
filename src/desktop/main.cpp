/*
 * Parses the arguments and runs the resulting mode, all inside run_guarding_memory; a parse error
 * gives exit status 1.
 */
#include <iostream>
#include <string>
#include <vector>

#include "desktop/command_line.hpp"
#include "core/out_of_memory.hpp"
#include "core/safe_text.hpp"

int main(int argc, char** argv) {
    return vh::run_guarding_memory("Memoria insuficiente", [&] {
        // With argc 0 there is no program name to skip.
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        const auto mode = vh::parse_command_line(args);
        if (!mode) {
            // The message quotes the argument as typed.
            std::cerr << vh::escape_text(mode.error()) << '\n';
            return 1;
        }
        return vh::run(*mode, std::cout, std::cerr);
    });
}
