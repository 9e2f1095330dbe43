// The helicopter rasterizer on a fuzzed model, view and framebuffer size
// (tiny ones included): every pixel it writes lies inside the framebuffer
// (the sanitizer sees any write outside), and the picture equals the plain
// per-pixel reference rasterizer of the tests, pixel for pixel.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "reference_rasterizer.hpp"
#include "render/rasterizer.hpp"
#include "simd_levels.hpp"
#include "support/check.hpp"
#include "support/fuzzed_model.hpp"
#include "support/input.hpp"
#include "support/values.hpp"

using namespace vh;

// A width this processor cannot run is said once, at the start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const auto missing = vh::test::missing_level(vh::SimdLevel::Avx512); !missing.empty())
        std::fprintf(stderr, "%.*s\n", static_cast<int>(missing.size()), missing.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in({data, size});
    const std::uint32_t width = in.u8() % 161;
    const std::uint32_t height = in.u8() % 121;
    const float horizon = fuzz::geometric(in);
    const float focal = fuzz::geometric(in);
    const float view_yaw = fuzz::geometric(in);
    const float eye_height = fuzz::geometric(in);
    const float distance = fuzz::geometric(in);
    const float rotor_phase = fuzz::geometric(in);
    const AircraftModel model = fuzz::fuzzed_model(in);

    Framebuffer drawn(width, height);
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i) drawn.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    Framebuffer reference = drawn;
    test::draw_aircraft_reference(model, reference, horizon, focal, view_yaw, eye_height, distance, rotor_phase);
    // Every vector width this processor runs.
    for (const SimdLevel level : test::simd_levels()) {
        const test::SimdLevelLimit limit(level);
        Framebuffer picture = drawn;
        draw_aircraft(model, picture, horizon, focal, view_yaw, eye_height, distance, rotor_phase);
        FUZZ_CHECK(picture.pixels == reference.pixels);
    }
    return 0;
}
