#pragma once

#include <map>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/sanitizer.hpp"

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

// Where a child's standard output goes: a pipe the test reads, the device
// that fails every write with "no space left", or a pipe whose reader has
// gone. The child always starts with SIGPIPE at its default action.
enum class StandardOutput { Captured, Full, ClosedPipe };

// run_process with standard output sent to `output` (`out` stays empty
// unless it is captured).
ProcessResult run_process_with_output(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& cwd, StandardOutput output);

// Runs `program` as run_process does, its address space limited to
// `kib` KiB (the shell's `ulimit -v`), to see how it runs out of memory.
ProcessResult run_with_memory_limit(std::size_t kib, const std::string& program, const std::vector<std::string>& args,
                                    const std::string& cwd);

// Whether a memory limit means what it says in this build: the address
// sanitizer reserves terabytes of address space up front, so under it a
// limit only stops the program from starting.
inline constexpr bool kMemoryLimitsWork = !VH_ADDRESS_SANITIZER;

// The flight program built beside the tests.
inline const char* program_path() { return VH_PROGRAM; }

}  // namespace vh::test

namespace vh::test {

// A program left running in the background; its standard output and error
// go to files. Killed when the object goes away.
class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& out_file, const std::string& err_file,
                      const std::vector<std::string>& env = {}, const std::vector<std::string>& unset = {});
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // The exit status once the program has ended within `timeout_ms`, or none.
    std::optional<int> wait_for(int timeout_ms);
    // Sends `signal_number` to the program, if it still runs.
    void signal(int signal_number);
    void kill();

private:
    int pid_ = -1;
    std::optional<int> status_;
};

// run_process with a time limit, for cases that once hung: a program still
// running after `timeout_ms` is killed, and the result's status is -1. Its
// standard input is empty.
ProcessResult run_process_within(int timeout_ms, const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd);

}  // namespace vh::test
