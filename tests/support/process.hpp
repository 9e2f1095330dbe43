#pragma once

#include <map>
#include <string>
#include <vector>

namespace vh::test {

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs `program` with `args` in the folder `cwd` and collects both output
// streams. `env` entries (NAME=value) are added to the environment;
// `unset` names are removed from it.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const std::vector<std::string>& env = {},
                          const std::vector<std::string>& unset = {});

// The flight program built beside the tests.
inline const char* program_path() { return VH_PROGRAM; }

}  // namespace vh::test
