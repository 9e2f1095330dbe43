// Time to build the demo data set, which every build of the project runs:
// the whole archive must take under 2 seconds. The terrain is most of it.
#include <benchmark/benchmark.h>

#include "demo_data/demo_archive.hpp"
#include "demo_data/helicopter_generator.hpp"
#include "demo_data/terrain_generator.hpp"

namespace {

void BM_DemoArchive(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = vh::demo::build_demo_archive();
        benchmark::DoNotOptimize(bytes);
        state.counters["bytes"] = static_cast<double>(bytes.size());
    }
}
BENCHMARK(BM_DemoArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DemoTerrain(benchmark::State& state) {
    for (auto _ : state) {
        auto terrain = vh::demo::generate_terrain();
        benchmark::DoNotOptimize(terrain);
    }
}
BENCHMARK(BM_DemoTerrain)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DemoHelicopter(benchmark::State& state) {
    for (auto _ : state) {
        auto helicopter = vh::demo::generate_helicopter();
        benchmark::DoNotOptimize(helicopter);
    }
}
BENCHMARK(BM_DemoHelicopter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
