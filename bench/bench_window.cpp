// Putting a frame on the screen: the program's SDL window on a real display
// (run it under a virtual one: xvfb-run, see the README), against the time
// to draw the frame in the same binary.
//
// Each case is framebuffer width x height, window width x height: the
// program's own 1280 x 720 and 3840 x 2160 in a 1280 x 720 window, and a
// 1280 x 720 picture enlarged by a whole number and by a fraction. Times
// are the CPU of the whole process (every thread the window's libraries
// start), the best of several repetitions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "desktop/picture_scaler.hpp"
#include "desktop/sdl_window.hpp"
#include "best_times.hpp"
#include "demo_world.hpp"
#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/frame.hpp"
#include "training/training.hpp"

namespace {

using namespace vh;

// Ten seconds into the demo flight, in the chase view.
struct DemoFrame {
    FlightState flight;
    TrainingState training;
    CameraOrbit orbit{-0.2f, 0.16f};

    DemoFrame()
        : flight(place_at_start(bench::demo_world().terrain)), training(bench::builtin_route(), flight) {
        for (int i = 0; i < 600; ++i) {
            const FlightInput input =
                autopilot(flight, training.landing_leg(), static_cast<float>(i) / 60.0f);
            step_flight(flight, bench::demo_world().terrain, input, 1.0f / 60.0f);
            if (!training.tick(flight)) std::abort();
        }
    }

    void draw(Framebuffer& fb, float rotor) const {
        draw_frame(fb, bench::text_scale_for(fb.width), bench::demo_world().terrain, flight, training,
                   ChaseRequest{bench::demo_world().helicopter, orbit, rotor});
    }
};

const DemoFrame& demo_frame() {
    static const DemoFrame frame;
    return frame;
}

Framebuffer framebuffer_of(const benchmark::State& state) {
    return Framebuffer(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
}

// One window per size, opened once and kept: a virtual display resets
// itself when its last client leaves, and a window opened at that moment
// would fail.
FrameWindow* open_window(benchmark::State& state) {
    static std::map<std::pair<std::int64_t, std::int64_t>, std::unique_ptr<FrameWindow>> windows;
    auto& window = windows[{state.range(2), state.range(3)}];
    if (!window) {
        auto created = create_sdl_window("bench_window", static_cast<std::uint32_t>(state.range(2)),
                                         static_cast<std::uint32_t>(state.range(3)));
        if (!created) {
            state.SkipWithError("no window: run under a display, e.g. xvfb-run");
            return nullptr;
        }
        window = std::move(*created);
    }
    return window.get();
}

bool show(benchmark::State& state, FrameWindow& window, const Framebuffer& fb) {
    if (window.update(fb.pixels, fb.width, fb.height, fb.width)) return true;
    state.SkipWithError("the window update failed");
    return false;
}

void draw(benchmark::State& state) {
    Framebuffer fb = framebuffer_of(state);
    float rotor = 0;
    demo_frame();
    for (auto _ : state) {
        demo_frame().draw(fb, rotor += 0.4f);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}

// The picture resampled to the window's size, without a window: the part
// of presenting that is the program's own work.
void scale(benchmark::State& state) {
    Framebuffer fb = framebuffer_of(state);
    demo_frame().draw(fb, 0);
    const auto ww = static_cast<std::uint32_t>(state.range(2)), wh = static_cast<std::uint32_t>(state.range(3));
    const ScreenRect to = fit_picture(fb.width, fb.height, ww, wh);
    std::vector<std::uint32_t> screen(std::size_t{ww} * wh);
    PictureScaler scaler;
    scaler.set_sizes(fb.width, fb.height, to.width, to.height);
    for (auto _ : state) {
        scaler.scale(fb.pixels.data(), fb.width, screen.data() + std::size_t{to.y} * ww + to.x, ww);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}

void present(benchmark::State& state) {
    Framebuffer fb = framebuffer_of(state);
    demo_frame().draw(fb, 0);
    FrameWindow* window = open_window(state);
    if (!window) return;
    for (auto _ : state) {
        if (!show(state, *window, fb)) break;
    }
}

void displayed_frame(benchmark::State& state) {
    Framebuffer fb = framebuffer_of(state);
    FrameWindow* window = open_window(state);
    if (!window) return;
    float rotor = 0;
    demo_frame();
    for (auto _ : state) {
        demo_frame().draw(fb, rotor += 0.4f);
        if (!show(state, *window, fb)) break;
    }
}

void cases(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720, 1280, 720})
        ->Args({3840, 2160, 1280, 720})
        ->Args({1280, 720, 2560, 1440})
        ->Args({1280, 720, 1600, 900});
    b->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(60);
    bench::best_of(b, 5);
}

BENCHMARK(draw)->Apply(cases);
BENCHMARK(scale)->Apply(cases);
BENCHMARK(present)->Apply(cases);
BENCHMARK(displayed_frame)->Apply(cases);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter(
        "draw", "Best CPU time, and as a multiple of drawing the frame (framebuffer/window):");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
