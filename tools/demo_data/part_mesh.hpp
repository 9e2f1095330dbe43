#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vh::demo {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// A material of a 3DO1 model as the builder sees it: a texture entry name
// (empty for a flat colour), the index-0 transparency flag and the colour.
struct PartMaterial {
    std::string texture;
    bool transparent_zero = false;
    std::uint32_t colour = 0;
    bool operator==(const PartMaterial&) const = default;
};

struct PartVertex {
    Vec3 position;  // model units: x right, y up, z forward
    float u = 0, v = 0;
};

struct PartTriangle {
    std::uint32_t material = 0;
    std::array<PartVertex, 3> vertices;
};

// One model entry: its materials and triangles, in model units.
struct PartMesh {
    std::string entry;
    std::vector<PartMaterial> materials;
    std::vector<PartTriangle> triangles;
};

// Maps a point of a face to its texture coordinates.
using UvMap = std::function<std::array<float, 2>(Vec3 point)>;

// What a face looks like. The model is drawn without lighting, so every
// face takes one of four tones by how it faces a fixed light: a textured
// surface names one texture per tone (the same picture, lit differently),
// a flat one has its colour scaled.
struct Surface {
    std::array<std::string, 4> textures;  // brightest first; empty for a flat colour
    std::uint32_t colour = 0;
    bool transparent_zero = false;
    bool shaded = true;  // false: one tone whatever the face's direction
    UvMap uv;            // texture coordinates of a textured surface
};

// Builds one PartMesh face by face.
class MeshBuilder {
public:
    explicit MeshBuilder(std::string entry) { mesh_.entry = std::move(entry); }

    // A flat polygon (3 or 4 corners, in order around it). `inside` is any
    // point behind the face, which fixes its outward normal for the tone.
    void face(const Surface& surface, const std::vector<Vec3>& corners, Vec3 inside);

    // A tube through closed rings of equal size, each ring's points in the
    // same order around it; `capped` closes both ends. `pick`, when given,
    // may choose another surface for a side face from its centre and its
    // outward direction.
    using SurfacePick = std::function<const Surface*(Vec3 centre, Vec3 outward)>;
    void loft(const Surface& surface, const std::vector<std::vector<Vec3>>& rings, bool capped,
              const SurfacePick& pick = nullptr);

    // An axis-aligned box between two corners.
    void box(const Surface& surface, Vec3 low, Vec3 high);

    // A cylinder from `a` to `b` with `sides` sides, capped.
    void cylinder(const Surface& surface, Vec3 a, Vec3 b, float radius, int sides);

    PartMesh take() { return std::move(mesh_); }

private:
    std::uint32_t material(const PartMaterial& m);
    PartMesh mesh_;
};

// The tone (0 brightest to 3 darkest) of a face with this outward normal.
int tone_of(Vec3 normal);

// A colour scaled to tone t.
std::uint32_t toned_colour(std::uint32_t colour, int tone);

// Brightness factor of each tone.
inline constexpr std::array<float, 4> kToneLight{1.12f, 0.92f, 0.72f, 0.54f};

}  // namespace vh::demo
