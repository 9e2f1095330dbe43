// The helicopter rasterizer on a fuzzed model, view and framebuffer size
// (tiny ones included): every pixel it writes lies inside the framebuffer
// (the sanitizer sees any write outside), and the picture equals the plain
// per-pixel reference rasterizer of the tests, pixel for pixel.
#include <algorithm>
#include <cstdint>

#include "aircraft/rasterizer.hpp"
#include "reference_rasterizer.hpp"
#include "support/check.hpp"
#include "support/input.hpp"
#include "support/values.hpp"

namespace {

using namespace vh;

AircraftModel fuzzed_model(fuzz::FuzzInput& in) {
    AircraftModel model;
    const std::size_t materials = 1 + in.u8() % 4;
    for (std::size_t m = 0; m < materials; ++m) {
        ModelMaterial material;
        const std::uint8_t kind = in.u8();
        material.colour = in.u32() & 0xFFFFFF;
        material.transparent_zero = (kind & 0x80) != 0;
        if (kind & 1) {
            IndexedImage texture;
            texture.width = 1 + in.u8() % 8;
            texture.height = 1 + in.u8() % 8;
            texture.pixels.resize(std::size_t{texture.width} * texture.height);
            for (auto& p : texture.pixels) p = in.u8() % 4;
            for (std::uint32_t i = 0; i < 256; ++i) texture.palette[i] = 0x10101 * i;
            texture.palette[0] = (kind & 2) ? 0x0000FF : 0x123456;
            material.texture = std::move(texture);
        }
        model.materials.push_back(std::move(material));
    }
    const std::size_t triangles = in.u8() % 24;
    for (std::size_t n = 0; n < triangles && in.remaining() > 0; ++n) {
        ModelTriangle t;
        t.material = in.u8() % materials;
        t.spin = static_cast<PartSpin>(in.u8() % 3);
        for (float& o : t.offset) o = fuzz::geometric(in);
        for (ModelVertex& v : t.vertices) v = {fuzz::geometric(in), fuzz::geometric(in), fuzz::geometric(in),
                                               fuzz::geometric(in), fuzz::geometric(in)};
        model.triangles.push_back(t);
    }
    return model;
}

}  // namespace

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
    const AircraftModel model = fuzzed_model(in);

    Framebuffer drawn(width, height);
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i) drawn.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    Framebuffer reference = drawn;
    draw_aircraft(model, drawn, horizon, focal, view_yaw, eye_height, distance, rotor_phase);
    test::draw_aircraft_reference(model, reference, horizon, focal, view_yaw, eye_height, distance, rotor_phase);
    FUZZ_CHECK(drawn.pixels == reference.pixels);
    return 0;
}
