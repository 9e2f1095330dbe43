#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/framebuffer.hpp"
#include "formats/aircraft_model.hpp"
#include "render/camera.hpp"
#include "render/rasterizer.hpp"
#include "render/shapes.hpp"
#include "training/track.hpp"
#include "world/terrain.hpp"

namespace vh {

// The colour the ghost's colours are mixed towards, and by how much (of 256).
inline constexpr std::uint32_t kGhostTint = 0xE4F2FF;
inline constexpr std::uint32_t kGhostTintWeight = 150;

// A colour of the helicopter as the ghost shows it: lighter, a little blue.
std::uint32_t ghost_colour(std::uint32_t colour);

// Where a drawn ghost came out: its centre on the frame, how far in front of
// the camera, and the radius on the frame of a circle that holds it.
struct GhostOnFrame {
    ScreenPoint centre;
    float depth = 0;
    float radius = 0;
};

// The helicopter of an earlier flight, flown beside the player's: a copy of
// the model whose textures and colours are lighter (made once), drawn by
// the helicopter's own rasterizer at any place in the world: each vertex is
// put, every frame, where the view's camera sees it, into triangles kept
// for the purpose (nothing is allocated per frame), and drawn with quick
// shading. Triangles too small to cover a pixel where the ghost is are left
// out, so a distant ghost costs less than a near one, and so are the backs
// of its closed surfaces, which their fronts hide.
class GhostModel {
public:
    explicit GhostModel(const AircraftModel& model);

    // Draws the ghost at `pose` (position, height above the ground, heading)
    // as `camera` sees it, its rotors at `rotor_phase`; at the repeat of the
    // terrain nearest the camera. Nothing when it is behind the camera, too
    // near it or beyond the view's far limit. Triangles wholly in `covered`
    // may be left out.
    std::optional<GhostOnFrame> draw(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera,
                                     const TrackSample& pose, float rotor_phase, const PixelRect& covered = {});

    // How far in front of the camera the ghost at `pose` is, when draw
    // would draw it.
    std::optional<float> depth(const Terrain& terrain, const Camera& camera, const TrackSample& pose) const;

    // The lighter model, as it is drawn.
    const AircraftModel& model() const { return lighter_; }
    // The distance from the model's origin to its farthest vertex.
    float radius() const { return radius_; }

private:
    // The ghost's origin seen from the camera: its repeat nearest the eye,
    // its height, and how far ahead and to the right of the eye it is.
    struct Place {
        float x, z, y, ahead, across;
    };
    std::optional<Place> place(const Terrain& terrain, const Camera& camera, const TrackSample& pose) const;

    AircraftModel lighter_;
    std::vector<FrameTriangle> on_frame_;  // one for each of the model's triangles
    std::vector<std::int8_t> facing_;      // each triangle's, as closed_surface_facing gives it
    std::vector<float> areas_;  // each triangle's, in world units
    // A fixed triangle on a closed surface faces an eye at e (in the model's
    // units, about its origin) when front . e > front_at: its outward normal
    // and where that meets its plane. The others are (0, 0, 0), -1: facing
    // always, their backs found on the frame.
    struct Front {
        float x, y, z, at;
    };
    std::vector<Front> fronts_;
    float radius_ = 0;
};

}  // namespace vh
