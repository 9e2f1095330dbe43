// The browser's frame times: bench_render's poses drawn by the WebAssembly
// build (SIMD128 lanes) and run by Node.js, whose engine is the Chromium
// browsers' own. Prints one line per pose and size, named as bench_render
// names it, with the best of several repetitions' mean frame time:
//
//   frame/cruise/1280/720 2345.6
//
// in microseconds. tools/web-bench.py sets them beside the native figures.
// Usage: web_bench ARCHIVE [REPETITIONS]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/flight_context.hpp"
#include "desktop/self_test.hpp"
#include "render_poses.hpp"
#include "training/training_flight.hpp"

namespace {

using namespace vh;
using Clock = std::chrono::steady_clock;

std::string archive_path;

FlightContext prepared(std::uint32_t width, std::uint32_t height) {
    auto loaded = load_training_flight(archive_path, std::nullopt);
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().c_str());
        std::exit(1);
    }
    return make_flight_context(std::move(*loaded), width, height, true, false);
}

// The best over `repetitions` of the mean time of one call of `draw`, in
// microseconds; each repetition draws for a tenth of a second at least.
double best_time(int repetitions, const std::function<void()>& draw) {
    draw();  // the first frame makes the working memory
    double best = 1e300;
    for (int r = 0; r < repetitions; ++r) {
        int frames = 0;
        const Clock::time_point start = Clock::now();
        Clock::duration elapsed{};
        do {
            draw();
            ++frames;
            elapsed = Clock::now() - start;
        } while (frames < 3 || elapsed < std::chrono::milliseconds(100));
        best = std::min(best, std::chrono::duration<double, std::micro>(elapsed).count() / frames);
    }
    return best;
}

void report(const std::string& name, std::uint32_t w, std::uint32_t h, double microseconds) {
    std::printf("%s/%u/%u %.1f\n", name.c_str(), w, h, microseconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: web_bench ARCHIVE [REPETITIONS]\n", stderr);
        return 2;
    }
    archive_path = argv[1];
    const int repetitions = argc == 3 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::pair<std::uint32_t, std::uint32_t> window{1280, 720}, full_hd{1920, 1080}, largest{3840, 2160};

    for (const auto& [name, pose_of] : bench::kPoses) {
        std::vector sizes{window, largest};
        if (name == "cruise") sizes.insert(sizes.begin() + 1, full_hd);
        for (const auto& [w, h] : sizes) {
            FlightContext context = prepared(w, h);
            const bench::Pose pose = pose_of(context);
            float rotor = 0;
            report("frame/" + std::string(name), w, h,
                   best_time(repetitions, [&] { bench::draw_pose(context, pose, rotor += 0.3f); }));
        }
    }
    // The self-test's ten frames at the landing, the camera orbiting.
    for (const auto& [w, h] : {window, largest}) {
        FlightContext context = prepared(w, h);
        std::ostream quiet(nullptr);
        if (const Status flown = fly_route(context, quiet); !flown) {
            std::fprintf(stderr, "%s\n", flown.error().c_str());
            return 1;
        }
        const CameraOrbit landed = context.orbit;
        int k = 0;
        report("landing_orbit", w, h, best_time(repetitions, [&] {
                   draw_benchmark_frame(context, k);
                   if (++k == 10) {
                       k = 0;
                       context.orbit = landed;
                   }
               }));
    }
    return 0;
}
