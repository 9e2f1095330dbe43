// The frame against the memory limit: one plain fill of the same
// framebuffer. After the run the ratios frame / fill are printed.
//
// With --picture=FILE.png the 1280 x 720 chase frame is also saved.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/framebuffer.hpp"
#include "demo_data/demo_archive.hpp"
#include "flight/flight.hpp"
#include "formats/aircraft_model.hpp"
#include "formats/png_writer.hpp"
#include "render/frame.hpp"
#include "render/view.hpp"
#include "training/route.hpp"
#include "training/training.hpp"
#include "world/helicopter.hpp"
#include "world/terrain.hpp"

namespace {

using namespace vh;

// The demo data set the program flies over: its 1024 x 1024 hilly terrain
// and its helicopter, read from a demo archive written to a temporary file.
struct DemoWorld {
    Terrain terrain;
    AircraftModel helicopter;
};

const DemoWorld& world() {
    static const DemoWorld loaded = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("bench_render_" + std::to_string(::getpid()) + ".res");
        const std::vector<std::uint8_t> bytes = demo::build_demo_archive();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        auto terrain = Terrain::load(path.string());
        auto helicopter = load_aircraft(path.string());
        std::filesystem::remove(path);
        if (!terrain || !helicopter) {
            std::fprintf(stderr, "%s\n", (terrain ? helicopter.error() : terrain.error()).c_str());
            std::exit(1);
        }
        return DemoWorld{std::move(*terrain), std::move(*helicopter)};
    }();
    return loaded;
}

// Cruising at 12 above the ground from the start, towards the hills.
FlightState cruising() {
    FlightState f = place_at_start(world().terrain);
    f.altitude = 12.0f;
    f.heading = 0.35f;
    f.speed = 24.0f;
    f.y = world().terrain.sample(f.x, f.z).height + f.altitude;
    return f;
}

// Three waypoints and a landing, as the program flies by default.
const TrainingRoute& route() {
    static const TrainingRoute parsed = [] {
        constexpr std::string_view text =
            "point, 0, 45\npoint, 0, 90\npoint, 0, 135\n; trigger data begins\n"
            "if\nreached, 1\nthen\nadvance, 1\nif\nreached, 2\nthen\nadvance, 2\n"
            "if\nreached, 3\nthen\nadvance, 3\nif\nlanded, 4\nthen\nfinish, 4\n<\n; trigger data ends\n";
        auto r = parse_training_route({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        if (!r) std::abort();
        return std::move(*r);
    }();
    return parsed;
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

// A whole chase frame as the window loop draws it on the briefing screen:
// view with the helicopter, HUD, then the panel over it.
void chase_frame(benchmark::State& state) {
    Framebuffer fb(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    FlightState flight = cruising();
    const TrainingState training(route(), flight);
    const std::optional<ChaseRequest> chase(ChaseRequest{world().helicopter, CameraOrbit{6.08f, 0.16f}, 1.0f});
    const std::uint32_t s = text_scale(fb.width);
    for (auto _ : state) {
        draw_frame(fb, s, world().terrain, flight, training, chase);
        draw_screen_panel(fb, s, training, false);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}

// The parts of the frame: the chase view alone, the same view with a model
// without triangles (what is left is the terrain pass and the marker), and
// the cockpit view.
void view(benchmark::State& state, const AircraftModel* model) {
    Framebuffer fb(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    const FlightState flight = cruising();
    std::optional<ChaseRequest> chase;
    if (model) chase.emplace(ChaseRequest{*model, CameraOrbit{6.08f, 0.16f}, 1.0f});
    for (auto _ : state) {
        render_view(fb, world().terrain, flight, chase);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}

void chase_view(benchmark::State& state) { view(state, &world().helicopter); }

void chase_view_no_helicopter(benchmark::State& state) {
    static const AircraftModel empty;
    view(state, &empty);
}

void cockpit_view(benchmark::State& state) { view(state, nullptr); }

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
BENCHMARK(chase_view)->Apply(sizes);
BENCHMARK(chase_view_no_helicopter)->Apply(sizes);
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
                std::printf("  %-26s %-10s %6.2fx\n", bench.c_str(), size.c_str(), time / fill_time->second);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

// The chase frame the benchmark draws, as a picture.
int save_picture(const std::string& path) {
    Framebuffer fb(1280, 720);
    FlightState flight = cruising();
    const TrainingState training(route(), flight);
    draw_frame(fb, 2, world().terrain, flight, training, ChaseRequest{world().helicopter, CameraOrbit{6.08f, 0.16f}, 1.0f});
    draw_screen_panel(fb, 2, training, false);
    if (const Status written = write_png(path, fb); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    constexpr std::string_view picture_flag = "--picture=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(picture_flag)) return save_picture(std::string(arg.substr(picture_flag.size())));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
