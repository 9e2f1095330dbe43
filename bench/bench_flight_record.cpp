// Memory and time of the inspector over a large flight record: `debrief`
// and `map --track` of a 250 MiB record of short rows, each run as the
// program `varnholt3-res` in a folder of its own. The figure that matters
// is the program's peak resident memory ("peak_MiB", from the kernel's
// account of the finished child), which must not grow with the number of
// rows: below 64 MiB for this record. The time is the child's wall time.
//
//   build/bench/bench_flight_record
//
// The record and the demo archive are written once per run into a
// temporary folder, then removed. A child's peak starts from what its
// parent held when it was started, so they are made in a process of their
// own and this one stays small: the peak is the program's.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_world.hpp"

extern char** environ;

namespace vh {
namespace {

constexpr std::uint64_t kRecordBytes = std::uint64_t{250} << 20;

// A folder under the system's temporary folder holding the record and the
// demo archive, removed when the run ends.
class Workspace {
public:
    Workspace()
        : path_(std::filesystem::temp_directory_path() / ("bench_flight_record_" + std::to_string(::getpid()))) {
        std::filesystem::create_directory(path_);
        const pid_t maker = ::fork();
        if (maker == 0) {
            write_record();
            std::ofstream(path_ / "rows.txt") << rows_;
            const std::filesystem::path archive = bench::write_demo_archive();
            std::filesystem::rename(archive, path_ / "RESOURCE.RES");
            std::_Exit(0);
        }
        int status = 0;
        while (maker > 0 && ::waitpid(maker, &status, 0) < 0) {
        }
        std::ifstream(path_ / "rows.txt") >> rows_;
    }
    ~Workspace() { std::filesystem::remove_all(path_); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::uint64_t rows() const { return rows_; }

private:
    // Short rows, as many as fit (whole numbers keep them short): a slow
    // zigzag over a corner of the terrain at changing altitude, the clock
    // going on a second every 60 rows.
    void write_record() {
        std::ofstream out(path_ / "flight.csv", std::ios::binary);
        std::string block = "time,x,z,altitude,heading,speed,objective,event\n";
        std::uint64_t written = 0;
        char row[96];
        while (written < kRecordBytes) {
            const auto value = [&](std::uint64_t every, std::uint64_t range) {
                return static_cast<unsigned long long>(rows_ / every % range);
            };
            const int n = std::snprintf(row, sizeof row, "%llu,%llu,%llu,%llu,0,9,0,\n",
                                        static_cast<unsigned long long>(rows_ / 60), value(7, 32), value(11, 32),
                                        value(1000, 100));
            block.append(row, static_cast<std::size_t>(n));
            ++rows_;
            if (block.size() >= (1u << 20)) {
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
                written += block.size();
                block.clear();
            }
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

    std::filesystem::path path_;
    std::uint64_t rows_ = 0;
};

const Workspace& workspace() {
    static const Workspace made;
    return made;
}

struct ChildRun {
    int status = -1;
    double seconds = 0;
    double peak_mib = 0;
};

// Runs the inspector in the workspace, its output to files there.
ChildRun run_inspector(const std::vector<std::string>& args) {
    const Workspace& w = workspace();
    std::vector<std::string> strings{VH_RES_PROGRAM};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    const std::string out = (w.path() / "out.txt").string(), err = (w.path() / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, w.path().c_str());
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return run;
}

void measure(benchmark::State& state, const std::vector<std::string>& args) {
    const Workspace& w = workspace();
    ChildRun last;
    for (auto _ : state) {
        last = run_inspector(args);
        if (last.status != 0) return state.SkipWithError("the inspector failed: see err.txt");
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_MiB"] = last.peak_mib;
    state.counters["record_MiB"] = static_cast<double>(std::filesystem::file_size(w.path() / "flight.csv")) / 1048576.0;
    state.counters["rows"] = static_cast<double>(w.rows());
}

void BM_DebriefOf250MiB(benchmark::State& state) { measure(state, {"debrief", "flight.csv"}); }
BENCHMARK(BM_DebriefOf250MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_MapTrackOf250MiB(benchmark::State& state) {
    measure(state, {"map", "--track", "flight.csv", "-o", "map.png", "--force"});
}
BENCHMARK(BM_MapTrackOf250MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vh

BENCHMARK_MAIN();
