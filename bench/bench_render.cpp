// The frame against the memory limit: the fastest fill of the same
// framebuffer this processor does (see fill_ways.hpp). After the run the
// ratios frame / true fill are printed.
//
// Whole frames are drawn in the poses that cost most: cruising towards the
// hills (the briefing panel over it), the self-test's landing with its
// orbiting camera and the completion panel, the helicopter on the ground at
// the start, a near mountain filling the view, the highest altitude looking
// at the horizon, and the cockpit view. The parts of the chase view are
// timed alone as well.
//
// With --pictures=DIR each pose's 1280 x 720 frame is saved as a PNG there;
// with --simd=baseline everything is drawn at the baseline vector width.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/flight_context.hpp"
#include "core/cpu_features.hpp"
#include "desktop/prepare_flight.hpp"
#include "desktop/self_test.hpp"
#include "core/framebuffer.hpp"
#include "best_times.hpp"
#include "demo_world.hpp"
#include "fill_ways.hpp"
#include "render_poses.hpp"
#include "start_context.hpp"
#include "flight/flight.hpp"
#include "formats/aircraft_model.hpp"
#include "formats/png_writer.hpp"
#include "render/frame.hpp"
#include "render/view.hpp"
#include "training/training.hpp"

namespace {

using namespace vh;

const bench::DemoWorld& world() { return bench::demo_world(); }

FlightState cruising() { return bench::cruising(world().terrain); }

// One fill of every pixel, row by row, the given way.
void fill(benchmark::State& state, bench::FillWay way) {
    Framebuffer fb(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    std::uint32_t colour = 0x2B5278;
    for (auto _ : state) {
        bench::fill_way(way, fb.pixels.data(), fb.pixels.size(), colour++);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}

using bench::draw_pose;
using bench::Pose;

using bench::prepared;
using bench::start_context;

// The self-test's flight to the landing, one per framebuffer size.
FlightContext& landed_context(std::uint32_t width, std::uint32_t height) {
    static std::map<std::pair<std::uint32_t, std::uint32_t>, FlightContext> contexts;
    auto found = contexts.find({width, height});
    if (found == contexts.end()) {
        found = contexts.emplace(std::pair{width, height}, prepared(width, height)).first;
        std::ostream quiet(nullptr);
        if (const Status flown = fly_route(found->second, quiet); !flown) {
            std::fprintf(stderr, "%s\n", flown.error().c_str());
            std::exit(1);
        }
    }
    return found->second;
}

std::pair<std::uint32_t, std::uint32_t> size_of(const benchmark::State& state) {
    return {static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1))};
}

void frame(benchmark::State& state, const std::function<Pose(const FlightContext&)>& pose_of) {
    const auto [w, h] = size_of(state);
    FlightContext& context = start_context(w, h);
    const Pose pose = pose_of(context);
    float rotor = 0;
    for (auto _ : state) {
        draw_pose(context, pose, rotor += 0.3f);
        benchmark::DoNotOptimize(context.framebuffer.pixels.data());
        benchmark::ClobberMemory();
    }
}

// The self-test's ten frames at the landing, over and over: the camera
// orbits a whole circle and the completion panel is drawn over each.
void landing_orbit(benchmark::State& state) {
    const auto [w, h] = size_of(state);
    FlightContext& context = landed_context(w, h);
    const CameraOrbit landed = context.orbit;
    int k = 0;
    for (auto _ : state) {
        draw_benchmark_frame(context, k);
        benchmark::DoNotOptimize(context.framebuffer.pixels.data());
        benchmark::ClobberMemory();
        if (++k == 10) {
            k = 0;
            context.orbit = landed;
        }
    }
    context.orbit = landed;
}

// The parts of the frame: the chase view alone, the same view with a model
// without triangles (what is left is the terrain pass and the marker), and
// the cockpit view.
void view(benchmark::State& state, const AircraftModel* model) {
    Framebuffer fb(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    const FlightState flight = cruising();
    std::optional<ChaseRequest> chase;
    if (model) chase.emplace(ChaseRequest{*model, bench::kCruiseOrbit, 1.0f});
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
void repetitions(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond);
    bench::best_of(b, 7);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160});
    repetitions(b);
}

// The poses at the window's size and at the largest.
void pose_sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({3840, 2160});
    repetitions(b);
}

BENCHMARK_CAPTURE(fill, plain, bench::FillWay::Plain)->Apply(sizes);
BENCHMARK_CAPTURE(fill, vector, bench::FillWay::Vector)->Apply(sizes);
BENCHMARK_CAPTURE(fill, stream, bench::FillWay::Stream)->Apply(sizes);
BENCHMARK_CAPTURE(fill, string, bench::FillWay::String)->Apply(sizes);
BENCHMARK_CAPTURE(frame, cruise, bench::cruise)->Apply(sizes);
BENCHMARK(landing_orbit)->Apply(pose_sizes);
BENCHMARK_CAPTURE(frame, start_on_ground, bench::start_on_ground)->Apply(pose_sizes);
BENCHMARK_CAPTURE(frame, near_mountain, bench::near_mountain)->Apply(pose_sizes);
BENCHMARK_CAPTURE(frame, highest_altitude, bench::highest_altitude)->Apply(pose_sizes);
BENCHMARK_CAPTURE(frame, cockpit, bench::cockpit)->Apply(pose_sizes);
BENCHMARK(chase_view)->Apply(sizes);
BENCHMARK(chase_view_no_helicopter)->Apply(sizes);
BENCHMARK(cockpit_view)->Apply(sizes);

}  // namespace

// Each pose's frame at 1280 x 720, as pictures.
int save_pictures(const std::filesystem::path& folder) {
    FlightContext& start = start_context(1280, 720);
    auto save = [&](const std::string& name, const Framebuffer& fb) {
        const Status written = write_png((folder / (name + ".png")).string(), fb);
        if (!written) std::fprintf(stderr, "%s\n", written.error().c_str());
        return written.has_value();
    };
    for (const auto& [name, pose_of] : bench::kPoses) {
        draw_pose(start, pose_of(start), 1.0f);
        if (!save(std::string(name), start.framebuffer)) return 1;
    }
    FlightContext& landed = landed_context(1280, 720);
    const CameraOrbit orbit = landed.orbit;
    for (int k = 0; k < 10; ++k) {
        draw_benchmark_frame(landed, k);
        if (!save("landing_orbit_" + std::to_string(k), landed.framebuffer)) return 1;
    }
    landed.orbit = orbit;
    return 0;
}

int main(int argc, char** argv) {
    constexpr std::string_view pictures_flag = "--pictures=";
    // --simd=baseline draws with the four lanes every x86-64 processor has,
    // whatever wider ones this one has: the yardstick of the browser's
    // frame times (make web-bench).
    constexpr std::string_view baseline_flag = "--simd=baseline";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(pictures_flag)) return save_pictures(std::string(arg.substr(pictures_flag.size())));
        if (arg == baseline_flag) {
            limit_simd_level(SimdLevel::Baseline);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::TrueFillReporter reporter("fill/");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
