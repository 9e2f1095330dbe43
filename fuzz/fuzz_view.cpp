// The 3D view (terrain, helicopter, marker) for any fuzzed flight state,
// camera orbit and framebuffer size, over a small fuzzed terrain and model:
// every pixel is overwritten and nothing is written outside the framebuffer
// (the sanitizer sees any write past it).
#include <cstdint>

#include "render/view.hpp"
#include "support/check.hpp"
#include "support/fuzzed_scene.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vh::fuzz::FuzzInput in({data, size});
    const vh::fuzz::FuzzedScene scene = vh::fuzz::fuzzed_scene(in, 400, 300);
    vh::Framebuffer framebuffer(scene.width, scene.height);
    // Bits 24-31 are never set by a drawing, so this marks undrawn pixels.
    for (std::uint32_t& p : framebuffer.pixels) p = 0xFF000000;
    vh::render_view(framebuffer, scene.terrain, scene.flight, scene.request());
    for (std::uint32_t p : framebuffer.pixels) FUZZ_CHECK(p <= 0xFFFFFF);
    return 0;
}
