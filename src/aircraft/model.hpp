#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "terrain/indexed_image.hpp"

namespace vh {

enum class PartSpin : std::uint8_t { Fixed = 0, MainRotor = 1, TailRotor = 2 };

struct ModelVertex {
    float u, v;     // texture coordinates, 1.0 spans the texture
    float x, y, z;  // model units, y up
    bool operator==(const ModelVertex&) const = default;
};

struct ModelMaterial {
    std::optional<IndexedImage> texture;
    std::uint32_t colour = 0;       // 0x00RRGGBB, used without a texture
    bool transparent_zero = false;  // texels of index 0 are not drawn
    bool operator==(const ModelMaterial&) const = default;
};

struct ModelTriangle {
    std::uint32_t material = 0;  // index into AircraftModel::materials
    std::array<ModelVertex, 3> vertices{};
    std::array<float, 3> offset{};  // the part's attachment point, added after the rotor turn
    PartSpin spin = PartSpin::Fixed;
    bool operator==(const ModelTriangle&) const = default;
};

// The whole helicopter as one mesh, assembled from several 3DO1 entries.
struct AircraftModel {
    std::vector<ModelTriangle> triangles;
    std::vector<ModelMaterial> materials;
};

}  // namespace vh
