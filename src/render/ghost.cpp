#include "render/ghost.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/numeric.hpp"
#include "render/closed_surfaces.hpp"
#include "render/colour.hpp"
#include "render/map_view.hpp"
#include "render/rasterizer.hpp"
#include "render/view_constants.hpp"

namespace vh {
namespace {

// The ghost is drawn from this far in front of the camera on, so that no
// vertex comes near the camera's plane, where the rasterizer (which clips
// nothing) would throw it across the frame.
constexpr float kNearest = 4.0f;

// The area on the frame, in pixels, below which a triangle is left out.
constexpr float kSmallestArea = 1.0f;

// The three vertices of a triangle side by side (the fourth lane repeats
// the first).
using F4 = float __attribute__((vector_size(16)));

}  // namespace

std::uint32_t ghost_colour(std::uint32_t colour) { return blend(colour, kGhostTint, kGhostTintWeight); }

GhostModel::GhostModel(const AircraftModel& model)
    : lighter_(model), on_frame_(model.triangles.size()), facing_(closed_surface_facing(model)) {
    // Each texture once, however many materials share it.
    std::map<const IndexedImage*, SharedTexture> lighter_textures;
    for (ModelMaterial& m : lighter_.materials) {
        m.colour = ghost_colour(m.colour);
        if (!m.texture) continue;
        const IndexedImage* original = &*m.texture;
        auto found = lighter_textures.find(original);
        if (found == lighter_textures.end()) {
            IndexedImage image = *original;
            for (std::size_t i = 0; i < image.palette.size(); ++i) {
                // Entry 0 in pure blue marks texels that are not drawn.
                if (i == 0 && image.palette[0] == 0x0000FF) continue;
                image.palette[i] = ghost_colour(image.palette[i]);
            }
            found = lighter_textures.emplace(original, SharedTexture(std::move(image))).first;
        }
        m.texture = found->second;
    }
    for (std::size_t i = 0; i < model.triangles.size(); ++i) {
        const ModelTriangle& t = model.triangles[i];
        const auto& [a, b, c] = t.vertices;
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        areas_.push_back(0.5f * std::hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx));
        const float facing = facing_[i];
        if (t.spin != PartSpin::Fixed || facing == 0) {
            fronts_.push_back({0, 0, 0, -1});
            continue;
        }
        const float nx = facing * (uy * vz - uz * vy), ny = facing * (uz * vx - ux * vz), nz = facing * (ux * vy - uy * vx);
        fronts_.push_back({nx, ny, nz,
                           nx * (a.x + t.offset[0]) + ny * (a.y + t.offset[1]) + nz * (a.z + t.offset[2])});
    }
    // A spinning part reaches as far as its offset and its vertex together.
    for (const ModelTriangle& t : model.triangles)
        for (const ModelVertex& v : t.vertices)
            radius_ = std::max(radius_, t.spin == PartSpin::Fixed
                                            ? std::hypot(v.x + t.offset[0], v.y + t.offset[1], v.z + t.offset[2])
                                            : std::hypot(t.offset[0], t.offset[1], t.offset[2]) + std::hypot(v.x, v.y, v.z));
}

std::optional<GhostModel::Place> GhostModel::place(const Terrain& terrain, const Camera& camera,
                                                   const TrackSample& pose) const {
    const float width = static_cast<float>(terrain.width()), depth_of_world = static_cast<float>(terrain.height());
    Place p{};
    p.x = camera.eye_x + shortest_offset(camera.eye_x, pose.x, width);
    p.z = camera.eye_z + shortest_offset(camera.eye_z, pose.z, depth_of_world);
    p.y = terrain.sample(pose.x, pose.z).height + pose.altitude;
    // Forward is (sin, cos) of the camera's direction, right (cos, -sin).
    p.ahead = (p.x - camera.eye_x) * camera.sin_direction + (p.z - camera.eye_z) * camera.cos_direction;
    p.across = (p.x - camera.eye_x) * camera.cos_direction - (p.z - camera.eye_z) * camera.sin_direction;
    if (!(p.ahead - radius_ >= kNearest) || !(p.ahead < kFarLimit) || !std::isfinite(p.across + p.y)) return std::nullopt;
    return p;
}

std::optional<float> GhostModel::depth(const Terrain& terrain, const Camera& camera, const TrackSample& pose) const {
    const auto p = place(terrain, camera, pose);
    return p ? std::optional<float>(p->ahead) : std::nullopt;
}

std::optional<GhostOnFrame> GhostModel::draw(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera,
                                             const TrackSample& pose, float rotor_phase, const PixelRect& covered) {
    const auto at = place(terrain, camera, pose);
    if (!at) return std::nullopt;
    const float gy = at->y, ahead = at->ahead, across = at->across;

    // Each vertex turned with its rotor, attached, turned to the ghost's
    // heading and seen from the camera: `across` to the right and `ahead`
    // in front of it, the heading `turn` from the camera's direction.
    const float rs = std::sin(rotor_phase), rc = std::cos(rotor_phase);
    const float hs = std::sin(pose.heading), hc = std::cos(pose.heading);
    const float fs = camera.sin_direction, fc = camera.cos_direction;
    const float turn_cos = hc * fc + hs * fs, turn_sin = hs * fc - hc * fs;
    const float half_width = static_cast<float>(framebuffer.width) / 2;
    // The helicopter's origin is kEyeLift above its flight height, as the
    // player's is drawn.
    const float drop = camera.eye_height - gy - kEyeLift;
    // A triangle smaller than a pixel even where the ghost is nearest
    // shows nothing a pixel would: it is left out, so a distant ghost costs
    // less than the player's own helicopter.
    const float nearest = (ahead - radius_) / camera.focal;
    const float smallest = kSmallestArea * nearest * nearest;
    // The eye in the model's units: the ghost's backs that face it are left
    // out before they are placed, the rotors' once they are on the frame.
    const float eye_x = (camera.eye_x - at->x) * hc - (camera.eye_z - at->z) * hs;
    const float eye_z = (camera.eye_x - at->x) * hs + (camera.eye_z - at->z) * hc;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lighter_.triangles.size(); ++i) {
        const Front& front = fronts_[i];
        if (areas_[i] < smallest || !(front.x * eye_x + front.y * drop + front.z * eye_z > front.at)) continue;
        const ModelTriangle& from = lighter_.triangles[i];
        const auto& [a, b, c] = from.vertices;
        F4 x{a.x, b.x, c.x, a.x}, y{a.y, b.y, c.y, a.y}, z{a.z, b.z, c.z, a.z};
        if (from.spin == PartSpin::MainRotor) {
            const F4 x1 = x * rc + z * rs;
            z = z * rc - x * rs;
            x = x1;
        } else if (from.spin != PartSpin::Fixed) {
            const F4 y1 = y * rc - z * rs;
            z = z * rc + y * rs;
            y = y1;
        }
        x += from.offset[0];
        y += from.offset[1];
        z += from.offset[2];
        // The model's +z is the ghost's heading, its +x the right of it.
        const F4 right = across + x * turn_cos + z * turn_sin;
        const F4 depth = ahead - x * turn_sin + z * turn_cos;
        const F4 scale = camera.focal / depth;
        const F4 sx = half_width + right * scale, sy = camera.horizon + (drop - y) * scale;
        if (facing_[i] != 0 && from.spin != PartSpin::Fixed) {
            // A rotor's back: the fixed parts' were left out above.
            const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
            if (area * static_cast<float>(facing_[i]) < 0) continue;
        }
        FrameTriangle& to = on_frame_[kept++];
        to.material = from.material;
        for (std::size_t k = 0; k < 3; ++k)
            to.vertices[k] = {sx[k], sy[k], depth[k], from.vertices[k].u, from.vertices[k].v};
    }
    draw_frame_triangles(std::span(on_frame_.data(), kept), lighter_.materials, framebuffer, covered,
                         Shading::Quick);
    return GhostOnFrame{.centre = {half_width + camera.focal * across / ahead, camera.horizon + camera.focal * drop / ahead},
                        .depth = ahead,
                        .radius = camera.focal * radius_ / ahead};
}

}  // namespace vh
