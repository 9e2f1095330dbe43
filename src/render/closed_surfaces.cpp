#include "render/closed_surfaces.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <utility>

namespace vh {
namespace {

// Whether some texel of the material's texture is left out when drawn.
bool see_through(const ModelMaterial& material) {
    if (!material.texture) return false;
    const IndexedImage& texture = *material.texture;
    if (!material.transparent_zero && texture.palette[0] != 0x0000FF) return false;
    return std::find(texture.pixels.begin(), texture.pixels.end(), std::uint8_t{0}) != texture.pixels.end();
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v); }

// One side of an edge: the triangle, and whether it runs the edge from its
// lower-numbered point to its higher.
struct EdgeSide {
    std::size_t triangle;
    bool upward;
};

}  // namespace

std::vector<std::int8_t> closed_surface_facing(const AircraftModel& model) {
    const std::size_t count = model.triangles.size();
    // Corners at the same place of the same moving part are one point.
    std::map<std::array<std::uint32_t, 7>, std::uint32_t> points;
    std::vector<std::array<std::uint32_t, 3>> corners(count);
    for (std::size_t t = 0; t < count; ++t) {
        const ModelTriangle& triangle = model.triangles[t];
        for (std::size_t k = 0; k < 3; ++k) {
            const ModelVertex& v = triangle.vertices[k];
            const std::array<std::uint32_t, 7> key{static_cast<std::uint32_t>(triangle.spin),
                                                   bits(triangle.offset[0]), bits(triangle.offset[1]),
                                                   bits(triangle.offset[2]), bits(v.x), bits(v.y), bits(v.z)};
            corners[t][k] = points.emplace(key, static_cast<std::uint32_t>(points.size())).first->second;
        }
    }
    // Each edge and the triangles along it.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<EdgeSide>> edges;
    const auto edge_of = [&](std::size_t t, std::size_t k) {
        const std::uint32_t a = corners[t][k], b = corners[t][(k + 1) % 3];
        return std::pair{std::min(a, b), std::max(a, b)};
    };
    for (std::size_t t = 0; t < count; ++t)
        for (std::size_t k = 0; k < 3; ++k) edges[edge_of(t, k)].push_back({t, corners[t][k] < corners[t][(k + 1) % 3]});

    // Each surface is walked from its first triangle across shared edges,
    // turning each triangle met so that it runs every edge the other way
    // from its neighbour (the stored winding need not agree). The surface
    // is closed when every edge has exactly two sides and the turns agree.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> surface(count, kNone);
    std::vector<bool> turned(count, false);
    std::vector<std::size_t> walk;
    std::vector<std::int8_t> facing(count, 0);
    for (std::size_t first = 0; first < count; ++first) {
        if (surface[first] != kNone) continue;
        bool closed = true;
        double volume = 0, size = 0;
        std::vector<std::size_t> members;
        walk.assign(1, first);
        surface[first] = first;
        while (!walk.empty()) {
            const std::size_t t = walk.back();
            walk.pop_back();
            members.push_back(t);
            const auto& c = corners[t];
            if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0] ||
                see_through(model.materials.at(model.triangles[t].material)))
                closed = false;
            const auto& [a, b, v] = model.triangles[t].vertices;
            const double term = a.x * (static_cast<double>(b.y) * v.z - static_cast<double>(b.z) * v.y) +
                                a.y * (static_cast<double>(b.z) * v.x - static_cast<double>(b.x) * v.z) +
                                a.z * (static_cast<double>(b.x) * v.y - static_cast<double>(b.y) * v.x);
            volume += turned[t] ? -term : term;
            size += std::fabs(term);
            for (std::size_t k = 0; k < 3; ++k) {
                const std::vector<EdgeSide>& sides = edges[edge_of(t, k)];
                if (sides.size() != 2) closed = false;
                const bool upward = corners[t][k] < corners[t][(k + 1) % 3];
                for (const EdgeSide& side : sides) {
                    if (side.triangle == t) continue;
                    // Neighbours run a shared edge opposite ways once turned.
                    const bool turn = turned[t] != (side.upward == upward);
                    if (surface[side.triangle] == kNone) {
                        surface[side.triangle] = first;
                        turned[side.triangle] = turn;
                        walk.push_back(side.triangle);
                    } else if (turned[side.triangle] != turn) {
                        closed = false;
                    }
                }
            }
        }
        // A closed surface's volume is positive when it is wound outward; a
        // flat one has no clear side.
        if (!closed || !(std::fabs(volume) > 1e-6 * size)) continue;
        for (const std::size_t t : members) facing[t] = static_cast<std::int8_t>((volume > 0) != turned[t] ? 1 : -1);
    }
    return facing;
}

}  // namespace vh
