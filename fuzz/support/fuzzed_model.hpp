/*
 * Turns fuzzer bytes into an AircraftModel. Materials are built first, because each triangle's
 * material index is reduced by their count. Input past its end reads as zero, so an empty input
 * still gives one flat black material and no triangles.
 */
#pragma once

#include <cstdint>
#include <utility>

#include "formats/aircraft_model.hpp"
#include "support/input.hpp"
#include "support/values.hpp"

namespace vh::fuzz {

// A small model read from the input: one to four materials, flat or with a
// tiny texture, and up to 23 triangles of fuzzed geometry.
inline AircraftModel fuzzed_model(fuzz::FuzzInput& in) {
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
            // Multiplying by 0x10101 copies i into all three colour bytes, giving a grey ramp: i =
            // 2 becomes 0x020202.
            for (std::uint32_t i = 0; i < 256; ++i) texture.palette[i] = 0x10101 * i;
            // draw_triangle leaves out texels of index 0 when this entry is 0x0000FF, even if
            // transparent_zero is false, so both colours are worth producing.
            texture.palette[0] = (kind & 2) ? 0x0000FF : 0x123456;
            material.texture = std::move(texture);
        }
        model.materials.push_back(std::move(material));
    }
    const std::size_t triangles = in.u8() % 24;
    // Stops once the input is used up; a triangle begun on the last few bytes is still completed
    // with zeros.
    for (std::size_t n = 0; n < triangles && in.remaining() > 0; ++n) {
        ModelTriangle t;
        // Keeps the index in range: draw_aircraft throws on a missing material.
        t.material = in.u8() % materials;
        t.spin = static_cast<PartSpin>(in.u8() % 3);
        for (float& o : t.offset) o = geometric(in);
        for (ModelVertex& v : t.vertices) v = {geometric(in), geometric(in), geometric(in),
                                               geometric(in), geometric(in)};
        model.triangles.push_back(t);
    }
    return model;
}


}  // namespace vh::fuzz
