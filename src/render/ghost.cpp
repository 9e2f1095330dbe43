#include "render/ghost.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/numeric.hpp"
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

// Any distance the rasterizer is given; the vertices are placed to match.
constexpr float kDistance = 24.0f;

}  // namespace

std::uint32_t ghost_colour(std::uint32_t colour) { return blend(colour, kGhostTint, kGhostTintWeight); }

GhostModel::GhostModel(const AircraftModel& model) : lighter_(model), placed_(model) {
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
    placed_.materials = lighter_.materials;
    for (const ModelTriangle& t : model.triangles)
        for (const ModelVertex& v : t.vertices)
            radius_ = std::max(radius_, std::hypot(v.x + t.offset[0], v.y + t.offset[1], v.z + t.offset[2]) +
                                            (t.spin == PartSpin::Fixed ? 0.0f : std::hypot(v.x, v.y, v.z)));
}

std::optional<GhostOnFrame> GhostModel::draw(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera,
                                             const TrackSample& pose, float rotor_phase, const PixelRect& covered) {
    const float width = static_cast<float>(terrain.width()), depth_of_world = static_cast<float>(terrain.height());
    // The ghost's repeat nearest the camera, and its height.
    const float gx = camera.eye_x + shortest_offset(camera.eye_x, pose.x, width);
    const float gz = camera.eye_z + shortest_offset(camera.eye_z, pose.z, depth_of_world);
    const float gy = terrain.sample(pose.x, pose.z).height + pose.altitude;
    const float fs = camera.sin_direction, fc = camera.cos_direction;  // forward (fs, fc), right (fc, -fs)
    const float ahead = (gx - camera.eye_x) * fs + (gz - camera.eye_z) * fc;
    const float across = (gx - camera.eye_x) * fc - (gz - camera.eye_z) * fs;
    if (!(ahead - radius_ >= kNearest) || !(ahead < kFarLimit) || !std::isfinite(across + gy)) return std::nullopt;

    // Each vertex turned as the rasterizer would turn it, attached, turned to
    // the ghost's heading and put where the camera sees it: the
    // rasterizer's camera looks along +z from `kDistance` behind the origin,
    // at the height of the view's eye.
    const float rs = std::sin(rotor_phase), rc = std::cos(rotor_phase);
    const float hs = std::sin(pose.heading), hc = std::cos(pose.heading);
    for (std::size_t i = 0; i < lighter_.triangles.size(); ++i) {
        const ModelTriangle& from = lighter_.triangles[i];
        ModelTriangle& to = placed_.triangles[i];
        for (std::size_t k = 0; k < 3; ++k) {
            const ModelVertex& v = from.vertices[k];
            float x = v.x, y = v.y, z = v.z;
            if (from.spin == PartSpin::MainRotor) {
                const float x1 = x * rc + z * rs;
                z = z * rc - x * rs;
                x = x1;
            } else if (from.spin != PartSpin::Fixed) {
                const float y1 = y * rc - z * rs;
                z = z * rc + y * rs;
                y = y1;
            }
            x += from.offset[0];
            y += from.offset[1];
            z += from.offset[2];
            // The model's +z is the ghost's heading, its +x the right of it.
            const float wx = gx + x * hc + z * hs - camera.eye_x;
            const float wz = gz - x * hs + z * hc - camera.eye_z;
            to.vertices[k].x = wx * fc - wz * fs;
            to.vertices[k].z = wx * fs + wz * fc - kDistance;
            to.vertices[k].y = gy + kEyeLift + y - camera.eye_height;
        }
        to.offset = {0, 0, 0};
        to.spin = PartSpin::Fixed;
    }
    // The helicopter's origin is 1.25 above its flight height, as the
    // player's is drawn. With the eye 1.25 above the origin's height, the
    // rasterizer's row of a vertex is horizon - focal * y / depth: the
    // view's projection.
    draw_aircraft(placed_, framebuffer, camera.horizon, camera.focal, 0.0f, kEyeLift, kDistance, 0.0f, covered);
    const float half_width = static_cast<float>(framebuffer.width) / 2;
    return GhostOnFrame{.centre = {half_width + camera.focal * across / ahead,
                                   camera.horizon + camera.focal * (camera.eye_height - gy - kEyeLift) / ahead},
                        .depth = ahead,
                        .radius = camera.focal * radius_ / ahead};
}

}  // namespace vh
