// Differential: the renderer draws the same frame as the tests' plain
// reference renderer, pixel for pixel, at every vector width this processor
// runs, for any fuzzed flight state, orbit, framebuffer size, terrain and
// model; and outside a fuzzed covered rectangle, the same frame again when
// it is given that rectangle.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "reference_view.hpp"
#include "render/view.hpp"
#include "simd_levels.hpp"
#include "support/check.hpp"
#include "support/fuzzed_scene.hpp"

// A width this processor cannot run is said once, at the start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const auto missing = vh::test::missing_level(vh::SimdLevel::Avx512); !missing.empty())
        std::fprintf(stderr, "%.*s\n", static_cast<int>(missing.size()), missing.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vh::fuzz::FuzzInput in({data, size});
    const vh::fuzz::FuzzedScene scene = vh::fuzz::fuzzed_scene(in, 200, 150);
    vh::Framebuffer reference(scene.width, scene.height);
    vh::test::reference_render_view(reference, scene.terrain, scene.flight, scene.request());
    // Read after the scene, so that inputs made before it covers nothing.
    const vh::PixelRect covered{in.u16(), in.u16(), in.u16(), in.u16()};
    auto outside = [&](std::size_t i) {
        const auto x = static_cast<std::uint32_t>(i % scene.width), y = static_cast<std::uint32_t>(i / scene.width);
        return !covered.holds(x, y, x + 1, y + 1);
    };
    for (const vh::SimdLevel level : vh::test::simd_levels()) {
        const vh::test::SimdLevelLimit limit(level);
        vh::Framebuffer drawn(scene.width, scene.height);
        vh::render_view(drawn, scene.terrain, scene.flight, scene.request());
        FUZZ_CHECK(drawn.pixels == reference.pixels);
        // Into a frame of garbage, which shows a pixel outside left unwritten.
        vh::Framebuffer left_out(scene.width, scene.height);
        std::fill(left_out.pixels.begin(), left_out.pixels.end(), 0xFFFFFFFFu);
        vh::render_view(left_out, scene.terrain, scene.flight, scene.request(), vh::ObjectiveMarker::Shown, covered);
        for (std::size_t i = 0; i < left_out.pixels.size(); ++i)
            FUZZ_CHECK(!outside(i) || left_out.pixels[i] == reference.pixels[i]);
    }
    return 0;
}
