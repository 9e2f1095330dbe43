#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/indexed_image.hpp"
#include "formats/aircraft_model.hpp"
#include "core/little_endian.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"

namespace vh::test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::size_t at, std::uint32_t v) { le::store16(b.data() + at, v); }

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) { le::store32(b.data() + at, v); }

// A picture whose pixel i is pixels[i], with a palette where entry i is
// an easily told apart colour.
inline IndexedImage image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
    IndexedImage img;
    img.width = width;
    img.height = height;
    img.pixels = std::move(pixels);
    for (std::uint32_t i = 0; i < 256; ++i) img.palette[i] = (i * 0x3F1D07u + 0x00A05000u) & 0xFFFFFFu;
    return img;
}

// A PCX of `img` whose run-length data is replaced by `data`.
inline Bytes pcx_with_data(const IndexedImage& img, const Bytes& data, const PcxWriteOptions& options = {}) {
    const Bytes pcx = encode_pcx(img, options);
    Bytes out(pcx.begin(), pcx.begin() + 128);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), pcx.end() - 769, pcx.end());
    return out;
}

// The twelve triangles of a box from (x0, y0, z0) to (x1, y1, z1), each wound
// so that its normal (b - a) x (c - a) points out of the box, with texture
// coordinates spanning each face.
inline std::vector<ModelTriangle> box(float x0, float y0, float z0, float x1, float y1, float z1,
                                      std::uint32_t material = 0, PartSpin spin = PartSpin::Fixed) {
    const auto corner = [](float x, float y, float z) { return ModelVertex{0, 0, x, y, z}; };
    const std::array<ModelVertex, 8> p{corner(x0, y0, z0), corner(x1, y0, z0), corner(x1, y1, z0), corner(x0, y1, z0),
                                       corner(x0, y0, z1), corner(x1, y0, z1), corner(x1, y1, z1), corner(x0, y1, z1)};
    // Each face's corners in order round its outward normal.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    std::vector<ModelTriangle> triangles;
    for (const auto& f : faces) {
        const auto at = [&](int i) {
            ModelVertex vertex = p[static_cast<std::size_t>(f[i])];
            vertex.u = u[i];
            vertex.v = v[i];
            return vertex;
        };
        triangles.push_back({material, {at(0), at(1), at(2)}, {0, 0, 0}, spin});
        triangles.push_back({material, {at(0), at(2), at(3)}, {0, 0, 0}, spin});
    }
    return triangles;
}

}  // namespace vh::test
