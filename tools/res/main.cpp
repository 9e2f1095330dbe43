// The data inspector: lists an archive, extracts entries, converts images
// and the helicopter, and renders frames of the flight without a window.

#include <iostream>
#include <string>
#include <vector>

#include "core/out_of_memory.hpp"
#include "res/commands.hpp"

int main(int argc, char** argv) {
    return vh::run_guarding_memory("out of memory", [&] {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        return vh::res::run(args, std::cout, std::cerr);
    });
}
