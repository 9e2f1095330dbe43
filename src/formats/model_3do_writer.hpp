#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/aircraft_model.hpp"

namespace vh {

// Writes 3DO1 model entries, the mirror of load_model: for tests and the
// demo-data builder.
//
// Layout written: the 92-byte header, then the materials (28 bytes each),
// the vertices (44 bytes each), the faces (32 bytes each) and the attachment
// table (12 bytes per point), one after another. The header holds the four
// section bounds at bytes 68, 72, 76, 80 and the table's offset at byte 84.

struct Model3doMaterial {
    std::string texture{};     // archive entry name, at most 12 bytes; empty for none
    std::uint8_t flags = 0;    // 0x80 makes texels of palette index 0 transparent
    std::uint32_t colour = 0;  // 0x00RRGGBB (black reads back as 0x343631)
};

// A vertex as stored: raw integers.
struct Model3doVertex {
    std::int32_t a = 0;  // lateral; model x = a * -k
    std::int32_t b = 0;  // longitudinal; model z = b * -k
    std::int32_t c = 0;  // vertical; model y = c * k
    std::int32_t u = 0;  // texture coordinates, 65535 = 1.0
    std::int32_t v = 0;

    // The stored vertex nearest to `vertex` in model units.
    static Model3doVertex from_model(const ModelVertex& vertex);
};

struct Model3doFace {
    std::uint32_t material = 0;               // index into Model3do::materials
    std::array<std::uint32_t, 3> vertices{};  // indices into Model3do::vertices
};

struct Model3do {
    std::vector<Model3doMaterial> materials;
    std::vector<Model3doVertex> vertices;
    // Indices are written as given: one past the end makes a bad reference.
    std::vector<Model3doFace> faces;
    // Attachment points in model units (x, y, z), for a body entry.
    std::vector<std::array<float, 3>> attachments;
};

std::vector<std::uint8_t> encode_3do(const Model3do& model);

// The raw (a, b, c) nearest to a point (x, y, z) in model units.
std::array<std::int32_t, 3> raw_3do_point(const std::array<float, 3>& point);

}  // namespace vh
