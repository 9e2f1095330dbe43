// Best-of repetitions for a shared, noisy machine, and a reporter that
// prints each benchmark's best time as a multiple of a yardstick's.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vh::bench {

// `count` repetitions, reported with their best ("min") beside the mean.
inline void best_of(benchmark::internal::Benchmark* b, int count) {
    b->Repetitions(count)->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

// The console report and, after the run, every benchmark's best CPU time
// as a multiple of the yardstick benchmark's at the same arguments
// ("1280/720").
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string yardstick, std::string heading)
        : yardstick_(std::move(yardstick)), heading_(std::move(heading)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min") continue;
            times_[run.run_name.function_name][run.run_name.args] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto base = times_.find(yardstick_);
        if (base == times_.end()) return;
        std::printf("\n%s\n", heading_.c_str());
        for (const auto& [name, by_arguments] : times_) {
            if (name == yardstick_) continue;
            for (const auto& [arguments, time] : by_arguments) {
                const auto base_time = base->second.find(arguments);
                if (base_time == base->second.end()) continue;
                std::printf("  %-26s %-22s %10.1f us %6.2fx\n", name.c_str(), arguments.c_str(), time,
                            time / base_time->second);
            }
        }
    }

private:
    std::string yardstick_;
    std::string heading_;
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace vh::bench
