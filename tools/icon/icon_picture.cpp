#include "icon/icon_picture.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/framebuffer.hpp"
#include "core/numeric.hpp"
#include "render/rasterizer.hpp"

namespace vh::icon {
namespace {

// The camera: on the helicopter's right (a quarter turn from behind, so the
// nose points right), a little above it so that the main rotor's blades show
// as blades rather than a line.
constexpr float kViewYaw = 4.712389f;
constexpr float kEyeHeight = 6.0f;
constexpr float kDistance = 30.0f;
// Blades turned a little out of the body's line, so that each one shows.
constexpr float kRotorPhase = 0.3f;
// Free space on each side, as a share of the icon's size.
constexpr float kMargin = 0.04f;
// The icon is drawn at about this many pixels across, then averaged down.
constexpr std::uint32_t kDrawnSize = 1024;

struct Bounds {
    float left = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest();
    float top = std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::lowest();
};

// Where the model lies on the screen at focal length 1, around column 0 and
// the horizon row 0; any other focal length scales this about that point.
Bounds unit_bounds(const AircraftModel& model) {
    Bounds b;
    for (const ModelTriangle& triangle : model.triangles) {
        for (const ModelVertex& vertex : triangle.vertices) {
            const ScreenVertex s =
                project_vertex(triangle, vertex, 0, 0.0f, 1.0f, kViewYaw, kEyeHeight, kDistance, kRotorPhase);
            b.left = std::min(b.left, s.sx);
            b.right = std::max(b.right, s.sx);
            b.top = std::min(b.top, s.sy);
            b.bottom = std::max(b.bottom, s.sy);
        }
    }
    return b;
}

// The model drawn over one background colour into a square of `side`
// pixels. The rasterizer centres the camera's view on the framebuffer's
// middle column, so the model is drawn into a frame wide enough to hold it
// wherever it lies and the square is cut out around it.
Framebuffer draw_square(const AircraftModel& model, std::uint32_t side, const Bounds& unit, float focal,
                        std::uint32_t background) {
    const float half = static_cast<float>(side) * 0.5f;
    const float centre_x = focal * (unit.left + unit.right) * 0.5f;
    const float horizon = half - focal * (unit.top + unit.bottom) * 0.5f;
    const auto reach = saturating_cast<std::uint32_t>(std::ceil(std::abs(centre_x))) + 1;
    const std::uint32_t wide = 2 * (side / 2 + reach) + side % 2;
    Framebuffer frame(wide, side);
    std::fill(frame.pixels.begin(), frame.pixels.end(), background);
    draw_aircraft(model, frame, horizon, focal, kViewYaw, kEyeHeight, kDistance, kRotorPhase);

    const float left = static_cast<float>(wide) * 0.5f + centre_x - half;
    const auto first = std::min(saturating_cast<std::uint32_t>(std::round(left)), wide - side);
    Framebuffer square(side, side);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) square.at(x, y) = frame.at(first + x, y);
    }
    return square;
}

}  // namespace

RgbaImage draw_icon(const AircraftModel& model, std::uint32_t size) {
    RgbaImage icon(size, size);
    if (size == 0 || model.triangles.empty()) return icon;
    const std::uint32_t scale = std::max<std::uint32_t>(1, (kDrawnSize + size - 1) / size);
    const std::uint32_t side = size * scale;

    const Bounds unit = unit_bounds(model);
    const float span = std::max(unit.right - unit.left, unit.bottom - unit.top);
    const float focal = span > 0.0f ? static_cast<float>(side) * (1.0f - 2.0f * kMargin) / span : 1.0f;

    // The rasterizer paints only the model's pixels, in colours taken from
    // its textures; a pixel that comes out the same over black and over
    // white belongs to the model, any other is background.
    const Framebuffer over_black = draw_square(model, side, unit, focal, 0x000000u);
    const Framebuffer over_white = draw_square(model, side, unit, focal, 0xFFFFFFu);

    const std::uint32_t samples = scale * scale;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            std::uint32_t covered = 0, red = 0, green = 0, blue = 0;
            for (std::uint32_t sy = y * scale; sy < (y + 1) * scale; ++sy) {
                for (std::uint32_t sx = x * scale; sx < (x + 1) * scale; ++sx) {
                    const std::uint32_t p = over_black.at(sx, sy);
                    if (p != over_white.at(sx, sy)) continue;
                    ++covered;
                    red += p >> 16 & 0xFF;
                    green += p >> 8 & 0xFF;
                    blue += p & 0xFF;
                }
            }
            if (covered == 0) continue;
            // Rounded averages: the colour of the covered samples alone (the
            // alpha is kept apart from it) and the share they cover.
            const auto mean = [covered](std::uint32_t sum) { return (2 * sum + covered) / (2 * covered); };
            const std::uint32_t alpha = (255 * 2 * covered + samples) / (2 * samples);
            icon.at(x, y) = alpha << 24 | mean(red) << 16 | mean(green) << 8 | mean(blue);
        }
    }
    return icon;
}

}  // namespace vh::icon
