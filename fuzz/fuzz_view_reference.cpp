// Differential: the renderer draws the same frame as the tests' plain
// reference renderer, pixel for pixel, at every vector width this processor
// runs, for any fuzzed flight state, orbit, framebuffer size, terrain and
// model.
#include <cstdint>

#include "reference_view.hpp"
#include "render/view.hpp"
#include "simd_levels.hpp"
#include "support/check.hpp"
#include "support/fuzzed_scene.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vh::fuzz::FuzzInput in({data, size});
    const vh::fuzz::FuzzedScene scene = vh::fuzz::fuzzed_scene(in, 200, 150);
    vh::Framebuffer reference(scene.width, scene.height);
    vh::test::reference_render_view(reference, scene.terrain, scene.flight, scene.request());
    for (const vh::SimdLevel level : vh::test::simd_levels()) {
        const vh::test::SimdLevelLimit limit(level);
        vh::Framebuffer drawn(scene.width, scene.height);
        vh::render_view(drawn, scene.terrain, scene.flight, scene.request());
        FUZZ_CHECK(drawn.pixels == reference.pixels);
    }
    return 0;
}
