#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/indexed_image.hpp"

namespace vh {

enum class PartSpin : std::uint8_t { Fixed = 0, MainRotor = 1, TailRotor = 2 };

struct ModelVertex {
    float u, v;     // texture coordinates, 1.0 spans the texture
    float x, y, z;  // model units, y up
    bool operator==(const ModelVertex&) const = default;
};

// A decoded texture, shared by every material that names the same entry:
// a model whose materials name one texture many times holds it once, so its
// memory stays in proportion to the bytes it was read from. Reads like an
// optional image; two compare equal when their images do.
class SharedTexture {
public:
    SharedTexture() = default;
    SharedTexture(std::nullopt_t) {}
    SharedTexture(IndexedImage image) : image_(std::make_shared<const IndexedImage>(std::move(image))) {}

    bool has_value() const { return image_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const IndexedImage& operator*() const { return *image_; }
    const IndexedImage* operator->() const { return image_.get(); }

    bool operator==(const SharedTexture& other) const {
        return image_ == other.image_ || (image_ && other.image_ && *image_ == *other.image_);
    }

private:
    std::shared_ptr<const IndexedImage> image_;
};

struct ModelMaterial {
    SharedTexture texture;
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
