#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/framebuffer.hpp"
#include "core/numeric.hpp"
#include "render/map_ground.hpp"
#include "render/map_view.hpp"
#include "render/render_fixtures.hpp"

namespace vh::map_ground_test {
namespace {

using test::kPaper;

// A 16 x 16 terrain whose every cell has a colour of its own, so that a
// pixel tells the cell it shows.
Terrain cell_terrain() {
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0x100000u + i * 0x10101u;
    std::vector<std::uint8_t> heights(256, 10), colours(256);
    for (std::uint32_t i = 0; i < 256; ++i) colours[i] = static_cast<std::uint8_t>(i);
    return Terrain(16, 16, std::move(heights), std::move(colours), palette);
}

std::uint32_t cell_colour(WorldPoint wrapped) {
    const auto x = std::min(static_cast<std::uint32_t>(wrapped.x), 15u);
    const auto z = std::min(static_cast<std::uint32_t>(wrapped.z), 15u);
    return 0x100000u + (z * 16 + x) * 0x10101u;
}

// Whether the cell of `colour` (at its repeat nearest the pixel) meets the
// square of frame pixel (x, y), grown by a hair: two convex outlines meet
// unless some edge's direction separates them.
bool touches(const MapTransform& map, std::uint32_t x, std::uint32_t y, std::uint32_t colour) {
    const std::uint32_t index = (colour - 0x100000u) / 0x10101u;
    if (index >= 256 || cell_colour({static_cast<float>(index % 16), static_cast<float>(index / 16)}) != colour)
        return false;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), e = 1e-3f;
    const std::array<WorldPoint, 4> pixel{map.to_world({fx - e, fy - e}), map.to_world({fx + 1 + e, fy - e}),
                                          map.to_world({fx + 1 + e, fy + 1 + e}), map.to_world({fx - e, fy + 1 + e})};
    const WorldPoint middle = map.to_world({fx + 0.5f, fy + 0.5f});
    const float cx = static_cast<float>(index % 16) + 0.5f, cz = static_cast<float>(index / 16) + 0.5f;
    const float left = middle.x + shortest_offset(middle.x, cx, 16) - 0.5f;
    const float bottom = middle.z + shortest_offset(middle.z, cz, 16) - 0.5f;
    const std::array<WorldPoint, 4> cell{WorldPoint{left, bottom}, WorldPoint{left + 1, bottom},
                                         WorldPoint{left + 1, bottom + 1}, WorldPoint{left, bottom + 1}};
    const WorldPoint axes[] = {{1, 0}, {0, 1}, {pixel[1].x - pixel[0].x, pixel[1].z - pixel[0].z},
                               {pixel[3].x - pixel[0].x, pixel[3].z - pixel[0].z}};
    for (const WorldPoint& a : axes) {
        float lo0 = 1e30f, hi0 = -1e30f, lo1 = 1e30f, hi1 = -1e30f;
        for (const WorldPoint& p : pixel) {
            lo0 = std::min(lo0, p.x * a.x + p.z * a.z);
            hi0 = std::max(hi0, p.x * a.x + p.z * a.z);
        }
        for (const WorldPoint& p : cell) {
            lo1 = std::min(lo1, p.x * a.x + p.z * a.z);
            hi1 = std::max(hi1, p.x * a.x + p.z * a.z);
        }
        if (hi0 < lo1 || hi1 < lo0) return false;
    }
    return true;
}

Framebuffer paper(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    std::ranges::fill(fb.pixels, kPaper);
    return fb;
}

// The ground kept between frames of a moving, turning map: each pixel
// shows a cell that meets the pixel's own square on the frame (the ground stands within half a pixel of where a fresh draw puts
// it), the marks' turn stays within kTurnStep of the one asked for, and a
// frame sampled afresh (the first, after a larger turn, another scale) is
// the fresh draw exactly. Nothing outside the area is written.
TEST(MapGround, KeptGroundStaysWithinHalfAPixelAndAFreshOneIsExact) {
    const Terrain terrain = cell_terrain();
    const MapLayer layer(terrain, MapShading::Flat);
    const PixelRect area{10, 5, 73, 56};
    MapGround ground;
    WorldPoint centre{8, 8};
    float up = 0.3f, scale = 3.5f;
    std::size_t fresh = 0, kept = 0;
    for (int frame = 0; frame < 120; ++frame) {
        // Steps of a fraction of a pixel and of several, across the world's
        // edges; turns in small steps, then larger ones; a zoom; a jump.
        centre.x += frame % 7 == 0 ? 1.9f : 0.173f;
        centre.z -= 0.061f * static_cast<float>(frame % 5);
        up += frame < 60 ? 0.004f : 0.03f;
        if (frame == 90) scale = 5;
        if (frame == 100) centre = {centre.x + 150.5f, centre.z - 77.25f};
        const MapTransform wanted{.area = area, .centre = {wrap_float(centre.x, 16), wrap_float(centre.z, 16)},
                                  .scale = scale, .up = up, .world_width = 16, .world_depth = 16};
        Framebuffer fb = paper(90, 70);
        const MapTransform shown = ground.draw(fb, layer, wanted);
        ASSERT_LE(std::fabs(std::remainder(shown.up - up, 6.2831853f)), MapGround::kTurnStep + 1e-6f) << frame;
        EXPECT_EQ(shown.centre, wanted.centre);
        EXPECT_EQ(shown.scale, wanted.scale);
        for (std::uint32_t y = 0; y < fb.height; ++y) {
            for (std::uint32_t x = 0; x < fb.width; ++x) {
                if (!(area.left <= x && x < area.right && area.top <= y && y < area.bottom)) {
                    ASSERT_EQ(fb.at(x, y), kPaper) << frame;
                }
            }
        }

        // A ground sampled afresh takes the turn asked for; a kept one keeps
        // its own, which this frame's differs from.
        if (shown.up == up) {
            Framebuffer fresh_fb = paper(90, 70);
            draw_map_terrain(fresh_fb, layer, shown);
            ASSERT_EQ(fb.pixels, fresh_fb.pixels) << frame;
            ++fresh;
            continue;
        }
        ++kept;
        for (std::uint32_t y = area.top; y < area.bottom; ++y) {
            for (std::uint32_t x = area.left; x < area.right; ++x) {
                ASSERT_TRUE(touches(shown, x, y, fb.at(x, y))) << "frame " << frame << " pixel " << x << "," << y;
            }
        }
    }
    // Small turns keep the ground for a few frames; the first frame and
    // every larger turn sample it afresh.
    EXPECT_GT(kept, 30u);
    EXPECT_GT(fresh, 60u);
}

}  // namespace
}  // namespace vh::map_ground_test
