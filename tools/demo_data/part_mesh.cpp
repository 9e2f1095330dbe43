/*
 * Builds textured or flat-coloured triangle meshes from simple solids, with the lighting baked
 * into each face's material. Every shape ends in face(), which finds the outward normal, picks a
 * tone, resolves the material and appends one or two triangles; cylinder() makes two rings for
 * loft(), while loft() and box() cut their shapes into faces. The shared state is mesh_: its
 * material list only grows during building, so the indices stored in triangles stay valid until
 * take() moves the mesh out.
 */
#include "demo_data/part_mesh.hpp"

#include <algorithm>
#include <cmath>

#include "core/numeric.hpp"

namespace vh::demo {
namespace {

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero-length vector gives straight up instead of a division by zero, so callers always get a
// direction.
Vec3 normalised(Vec3 a) {
    const float len = std::sqrt(dot(a, a));
    return len > 0.0f ? a * (1.0f / len) : Vec3{0, 1, 0};
}

// The light the tones come from: high, behind and to the left of the
// helicopter, the side the chase camera sees, like the terrain's sun.
constexpr Vec3 kLight{-0.5f, 0.72f, -0.48f};

Vec3 centroid(const std::vector<Vec3>& points) {
    Vec3 c;
    for (const Vec3& p : points) c = c + p;
    return c * (1.0f / static_cast<float>(points.size()));
}

}  // namespace

// The normal may have any length. One pointing straight up scores about 0.72 and gets tone 0,
// straight left (-x) about 0.50 and tone 1, straight down about -0.72 and tone 3.
int tone_of(Vec3 normal) {
    const float light = dot(normalised(normal), normalised(kLight));
    if (light > 0.55f) return 0;
    if (light > 0.1f) return 1;
    if (light > -0.35f) return 2;
    return 3;
}

std::uint32_t toned_colour(std::uint32_t colour, int tone) {
    const float k = kToneLight[static_cast<std::size_t>(tone)];
    const auto channel = [k](std::uint32_t c) {
        // Rounds to nearest and clamps, so a bright channel can't spill into its neighbour: 200 at
        // tone 0 becomes 224, while 240 would reach 269 and stops at 255.
        return static_cast<std::uint32_t>(std::clamp(saturating_cast<int>(static_cast<float>(c) * k + 0.5f), 0, 255));
    };
    return (channel((colour >> 16) & 0xFF) << 16) | (channel((colour >> 8) & 0xFF) << 8) | channel(colour & 0xFF);
}

// Equal materials share one index, found by a linear search; a new one goes at the end, so earlier
// indices don't shift.
std::uint32_t MeshBuilder::material(const PartMaterial& m) {
    const auto found = std::find(mesh_.materials.begin(), mesh_.materials.end(), m);
    if (found != mesh_.materials.end()) return static_cast<std::uint32_t>(found - mesh_.materials.begin());
    mesh_.materials.push_back(m);
    return static_cast<std::uint32_t>(mesh_.materials.size() - 1);
}

void MeshBuilder::face(const Surface& surface, const std::vector<Vec3>& corners, Vec3 inside) {
    const Vec3 c = centroid(corners);
    Vec3 normal = normalised(cross(corners[1] - corners[0], corners[2] - corners[0]));
    if (corners.size() == 4 && dot(normal, normal) == 0.0f) normal = normalised(cross(corners[2] - corners[1], corners[3] - corners[1]));
    // Only the normal is flipped, never the corner order, so the winding of the corners has no
    // effect on the tone.
    if (dot(normal, c - inside) < 0.0f) normal = normal * -1.0f;
    // An unshaded textured surface therefore uses its second texture, while an unshaded flat one
    // keeps its colour unscaled.
    const int tone = surface.shaded ? tone_of(normal) : 1;

    PartMaterial m;
    m.transparent_zero = surface.transparent_zero;
    if (!surface.textures[0].empty()) {
        m.texture = surface.textures[static_cast<std::size_t>(tone)];
        // A surface may name just its first texture; tones without a picture of their own fall
        // back to it.
        if (m.texture.empty()) m.texture = surface.textures[0];
    } else {
        m.colour = surface.shaded ? toned_colour(surface.colour, tone) : surface.colour;
    }
    const std::uint32_t index = material(m);

    const auto vertex = [&](Vec3 p) {
        const auto t = surface.uv ? surface.uv(p) : std::array<float, 2>{0.0f, 0.0f};
        return PartVertex{p, t[0], t[1]};
    };
    mesh_.triangles.push_back({index, {vertex(corners[0]), vertex(corners[1]), vertex(corners[2])}});
    // The quad is split along the diagonal from corner 0 to corner 2, so corners must go around
    // the edge, not across it.
    if (corners.size() == 4) mesh_.triangles.push_back({index, {vertex(corners[0]), vertex(corners[2]), vertex(corners[3])}});
}

void MeshBuilder::loft(const Surface& surface, const std::vector<std::vector<Vec3>>& rings, bool capped,
                       const SurfacePick& pick) {
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        const auto& a = rings[i];
        const auto& b = rings[i + 1];
        // The middle of the band serves both as the inside point for face() and as the origin of
        // the outward direction given to pick.
        const Vec3 axis = (centroid(a) + centroid(b)) * 0.5f;
        for (std::size_t k = 0; k < a.size(); ++k) {
            // Wraps to the first point to close the ring. Three rings of 4 points give 2 * 4
            // quads, and caps add 2 * 4 triangles.
            const std::size_t k1 = (k + 1) % a.size();
            const std::vector<Vec3> quad{a[k], a[k1], b[k1], b[k]};
            const Surface* s = &surface;
            if (pick) {
                const Vec3 c = centroid(quad);
                if (const Surface* other = pick(c, normalised(c - axis))) s = other;
            }
            face(*s, quad, axis);
        }
    }
    if (!capped) return;
    for (const auto* ring : {&rings.front(), &rings.back()}) {
        const Vec3 c = centroid(*ring);
        // The centre of the neighbouring ring lies on the inner side of the cap, so the cap's
        // normal points out of the tube. This needs at least two rings.
        const Vec3 inward = ring == &rings.front() ? centroid(rings[1]) : centroid(rings[rings.size() - 2]);
        for (std::size_t k = 0; k < ring->size(); ++k) {
            face(surface, {c, (*ring)[k], (*ring)[(k + 1) % ring->size()]}, inward);
        }
    }
}

void MeshBuilder::box(const Surface& surface, Vec3 lo, Vec3 hi) {
    const Vec3 mid = (lo + hi) * 0.5f;
    // Corners 0 to 3 go around the low z side and 4 to 7 repeat that order at high z.
    const Vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                       {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    constexpr int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    for (const auto& f : faces) face(surface, {p[f[0]], p[f[1]], p[f[2]], p[f[3]]}, mid);
}

void MeshBuilder::cylinder(const Surface& surface, Vec3 a, Vec3 b, float radius, int sides) {
    const Vec3 axis = normalised(b - a);
    // Two directions across the axis.
    const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 side1 = normalised(cross(axis, helper));
    const Vec3 side2 = cross(axis, side1);
    std::vector<Vec3> ring_a, ring_b;
    for (int i = 0; i < sides; ++i) {
        // The half step turns the ring so that four sides have corners at 45, 135, 225 and 315
        // degrees, with flat sides facing side1 and side2.
        const float angle = 6.2831853f * (static_cast<float>(i) + 0.5f) / static_cast<float>(sides);
        const Vec3 offset = side1 * (radius * std::cos(angle)) + side2 * (radius * std::sin(angle));
        ring_a.push_back(a + offset);
        ring_b.push_back(b + offset);
    }
    loft(surface, {ring_a, ring_b}, true);
}

}  // namespace vh::demo
