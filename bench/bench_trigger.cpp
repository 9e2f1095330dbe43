// Throughput of the trigger-data parser on large blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "training/trigger.hpp"

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A mission-like block of about `size` bytes: rules of one to four
// conditions with comments, blank lines and CR LF line ends.
std::string rules_block(std::size_t size) {
    std::string text = "; Mission file\r\n; Trigger data begins\r\n\r\n";
    for (std::uint64_t i = 0; text.size() < size; ++i) {
        const std::string n = std::to_string(i % 97);
        text += "IF ; rule " + std::to_string(i) + "\r\n";
        text += "    reached, " + n + "\r\n";
        if (i % 2 == 0) text += "AND\r\n    altitude, Above, 30 ; metres\r\n";
        if (i % 3 == 0) text += "OR\r\n    timer_elapsed, " + n + ", seconds\r\n";
        if (i % 5 == 0) text += "ANDN\r\n    landed\r\n";
        text += "THEN\r\n    advance, " + n + "\r\n\r\n";
    }
    text += "<\r\n; Trigger data ends\r\n";
    return text;
}

void parse_block(benchmark::State& state, const std::string& text, bool expect_success) {
    for (auto _ : state) {
        auto script = vh::parse_trigger_data(bytes_of(text));
        if (script.has_value() != expect_success) {
            state.SkipWithError("unexpected parse result");
            break;
        }
        benchmark::DoNotOptimize(script);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ParseRules(benchmark::State& state) {
    const std::string text = rules_block(static_cast<std::size_t>(state.range(0)));
    parse_block(state, text, true);
    state.counters["rules"] = static_cast<double>(vh::parse_trigger_data(bytes_of(text))->rules().size());
}
BENCHMARK(BM_ParseRules)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// Worst cases for the scan before the begin marker: one long line of
// near-miss markers, and millions of empty lines.
void BM_ScanNearMissMarkers(benchmark::State& state) {
    std::string text = ";";
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += "trigger data begin TRIGGER DATA BEGIN trigger  data begins";
    parse_block(state, text, false);
}
BENCHMARK(BM_ScanNearMissMarkers)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_ScanEmptyLines(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), '\n');
    parse_block(state, text, false);
}
BENCHMARK(BM_ScanEmptyLines)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
