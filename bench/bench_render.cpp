// The frame against the memory limit: one plain fill of the same
// framebuffer. After the run the ratios frame / fill are printed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "aircraft/model.hpp"
#include "main/flight.hpp"
#include "render/hud.hpp"
#include "render/view.hpp"
#include "terrain/framebuffer.hpp"
#include "terrain/terrain.hpp"

namespace {

using namespace vh;

// 1024 x 1024 rolling hills, colours following the height.
const Terrain& hills() {
    static const Terrain terrain = [] {
        constexpr std::uint32_t n = 1024;
        std::vector<std::uint8_t> heights(n * n), colours(n * n);
        for (std::uint32_t z = 0; z < n; ++z) {
            for (std::uint32_t x = 0; x < n; ++x) {
                const float v = 100.0f + 70.0f * std::sin(0.0245f * x) * std::cos(0.0184f * z) +
                                45.0f * std::sin(0.0061f * (x + 2.0f * z)) + 8.0f * std::sin(0.31f * x + 0.27f * z);
                const auto b = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
                heights[z * n + x] = b;
                colours[z * n + x] = static_cast<std::uint8_t>(b ^ ((x >> 3) & 7));
            }
        }
        std::array<std::uint32_t, 256> palette{};
        for (std::uint32_t i = 0; i < 256; ++i) palette[i] = (i / 3 + 40) << 16 | (200 - i / 2) << 8 | (i / 4 + 30);
        return Terrain(n, n, std::move(heights), std::move(colours), palette);
    }();
    return terrain;
}

FlightState flight_over_hills() {
    FlightState f;
    f.x = 460.8f;
    f.z = 358.4f;
    f.altitude = 12.0f;
    f.y = hills().sample(f.x, f.z).height + f.altitude;
    f.heading = 0.35f;
    f.speed = 24.0f;
    f.target_x = 520.0f;
    f.target_z = 470.0f;
    return f;
}

const AircraftModel& helicopter() {
    static const AircraftModel model;
    return model;
}

void fill(benchmark::State& state) {
    Framebuffer fb(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    std::uint32_t colour = 0x2B5278;
    for (auto _ : state) {
        std::fill(fb.pixels.begin(), fb.pixels.end(), colour++);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}

std::uint32_t text_scale(std::uint32_t width) { return std::max<std::uint32_t>(1, width / 640); }

// A whole chase frame as the window loop draws it on the completion screen:
// view with the helicopter, HUD, then the panel over it.
void chase_frame(benchmark::State& state) {
    Framebuffer fb(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    const FlightState flight = flight_over_hills();
    const std::optional<ChaseRequest> chase(ChaseRequest{helicopter(), CameraOrbit{6.08f, 0.16f}, 1.0f});
    const TrainingProgress progress{.waypoints = 5, .current = 2, .has_landing = true};
    const std::uint32_t s = text_scale(fb.width);
    for (auto _ : state) {
        render_view(fb, hills(), flight, chase);
        draw_hud(fb, s, flight, progress);
        draw_panel(fb, s, progress, false);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}

void cockpit_view(benchmark::State& state) {
    Framebuffer fb(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    const FlightState flight = flight_over_hills();
    for (auto _ : state) {
        render_view(fb, hills(), flight, std::nullopt);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}

// The machine is shared, so each figure is the best of several repetitions
// as well as their mean.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
    b->Repetitions(7)->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

BENCHMARK(fill)->Apply(sizes);
BENCHMARK(chase_frame)->Apply(sizes);
BENCHMARK(cockpit_view)->Apply(sizes);

// Prints each frame's time as a multiple of the fill of the same size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min") continue;
            times_[run.run_name.function_name][run.run_name.args] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto fills = times_.find("fill");
        if (fills == times_.end()) return;
        std::printf("\nBest CPU time as a multiple of the best plain fill of the same framebuffer:\n");
        for (const auto& [bench, by_size] : times_) {
            if (bench == "fill") continue;
            for (const auto& [size, time] : by_size) {
                const auto fill_time = fills->second.find(size);
                if (fill_time == fills->second.end()) continue;
                std::printf("  %-14s %-10s %6.2fx\n", bench.c_str(), size.c_str(), time / fill_time->second);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
