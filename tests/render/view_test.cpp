// What the view must show, case by case.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "formats/aircraft_model.hpp"
#include "render/colour.hpp"
#include "render/marker.hpp"
#include "render/view.hpp"
#include "render_fixtures.hpp"

namespace vh::test {
namespace {

constexpr std::uint32_t kSkyTop = 0x2B5278;
constexpr std::uint32_t kHorizon = 0xB8B5AA;
constexpr std::uint32_t kMarkerFill = 0xC6FF84;
constexpr std::uint32_t kMarkerEdge = 0x142129;
constexpr std::uint32_t kGround = 0x406020;

// A terrain of one height byte everywhere, in kGround, with an optional
// band of rows (z from `wall_begin` to `wall_end`) at height byte 255.
Terrain plain(std::uint32_t w, std::uint32_t h, std::uint8_t height, std::uint32_t wall_begin = 0,
              std::uint32_t wall_end = 0) {
    std::vector<std::uint8_t> heights(std::size_t{w} * h, height);
    for (std::uint32_t z = wall_begin; z < wall_end; ++z) {
        std::fill_n(heights.data() + std::size_t{z} * w, w, 255);
    }
    std::array<std::uint32_t, 256> palette{};
    palette.fill(kGround);
    return Terrain(w, h, std::move(heights), std::vector<std::uint8_t>(std::size_t{w} * h, 0), palette);
}

FlightState cockpit_at(float x, float z, float y, float heading = 0.0f) {
    FlightState f;
    f.x = x;
    f.z = z;
    f.y = y;
    f.heading = heading;
    f.target_x = x;
    f.target_z = z;
    f.completed = true;  // no marker unless a test wants one
    return f;
}

Framebuffer draw(std::uint32_t w, std::uint32_t h, const Terrain& terrain, const FlightState& flight,
                 const std::optional<ChaseRequest>& chase = std::nullopt) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0xDEADBEEF);
    render_view(fb, terrain, flight, chase);
    return fb;
}

// The rows a ray samples, as the march steps along it.
std::vector<float> sample_distances() {
    std::vector<float> out;
    for (float d = 1.0f; d < 720.0f; d = d + (0.024f * d + 0.8f)) out.push_back(d);
    return out;
}

struct Box {
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = -1, bottom = -1;
    std::int64_t centre_x() const { return (left + right) / 2; }
    std::int64_t centre_y() const { return (top + bottom) / 2; }
    std::int64_t width() const { return right - left + 1; }
};

Box marker_box(const Framebuffer& fb) {
    Box b;
    for (std::uint32_t y = 0; y < fb.height; ++y) {
        for (std::uint32_t x = 0; x < fb.width; ++x) {
            const std::uint32_t p = fb.at(x, y);
            if (p != kMarkerFill && p != kMarkerEdge) continue;
            b.left = std::min<std::int64_t>(b.left, x);
            b.right = std::max<std::int64_t>(b.right, x);
            b.top = std::min<std::int64_t>(b.top, y);
            b.bottom = std::max<std::int64_t>(b.bottom, y);
        }
    }
    return b;
}

TEST(View, FramesBelowTheSmallestSizeAreOneFlatColour) {
    const Terrain terrain = plain(64, 64, 10);
    const AircraftModel model;
    FlightState flight = cockpit_at(10, 10, 20);
    flight.completed = false;
    for (const auto& [w, h] : {std::pair{31u, 600u}, {600u, 31u}, {1u, 1u}, {31u, 31u}}) {
        for (const bool chase : {false, true}) {
            std::optional<ChaseRequest> request;
            if (chase) request.emplace(ChaseRequest{model, CameraOrbit{}, 0.0f});
            const Framebuffer fb = draw(w, h, terrain, flight, request);
            EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == kSkyTop; }))
                << w << "x" << h << (chase ? " chase" : " cockpit");
        }
    }
}

TEST(View, HighEyeOverLowTerrainLeavesSkyDownToTheFarthestSample) {
    // Eye 100 above flat ground: the far limit ends every column below the
    // horizon, and the rows between keep the horizon colour.
    const std::uint32_t w = 200, h = 300;
    const Framebuffer fb = draw(w, h, plain(64, 64, 0), cockpit_at(10, 10, 100));
    const float horizon = 0.43f * h;
    const float focal = 0.93f * h;
    const float farthest = sample_distances().back();
    const auto first_ground = static_cast<std::uint32_t>(100.0f * focal / farthest + horizon);
    ASSERT_GT(first_ground, 130u);
    for (std::uint32_t x = 0; x < w; ++x) {
        ASSERT_EQ(fb.at(x, 0), kSkyTop);
        for (std::uint32_t y = 1; y < 129; ++y) ASSERT_NE(fb.at(x, y), kHorizon) << y;  // still the gradient
        for (std::uint32_t y = 129; y < first_ground; ++y) ASSERT_EQ(fb.at(x, y), kHorizon) << x << "," << y;
        for (std::uint32_t y = first_ground; y < h; ++y) ASSERT_NE(fb.at(x, y), kHorizon) << x << "," << y;
    }
}

TEST(View, CockpitHorizonIsAtFortyThreeHundredthsOfTheHeight) {
    const Framebuffer fb = draw(64, 200, plain(64, 64, 0), cockpit_at(10, 10, 1000));
    // Row 86 = 0.43 * 200 is the first at full weight; row 85 is one step short.
    EXPECT_EQ(fb.at(0, 86), kHorizon);
    EXPECT_EQ(fb.at(0, 85), blend(kSkyTop, kHorizon, 253));
    EXPECT_EQ(fb.at(0, 43), blend(kSkyTop, kHorizon, 128));
}

TEST(View, TerrainNearerThanTheFogStartKeepsItsColour) {
    // Eye 2 above flat ground: row p shows the sample at distance
    // 2 * f / (p - h), so every row below 2 * f / 80 + h is nearer than 80.
    const std::uint32_t w = 120, h = 300;
    const Framebuffer fb = draw(w, h, plain(64, 64, 0), cockpit_at(10, 10, 2));
    const float near_edge = 2.0f * 0.93f * h / 80.0f + 0.43f * h;
    for (std::uint32_t x = 0; x < w; ++x) {
        for (auto y = static_cast<std::uint32_t>(near_edge) + 1; y < h; ++y) ASSERT_EQ(fb.at(x, y), kGround) << y;
    }
    // Far away, near the horizon, the ground is fogged.
    const auto far_row = static_cast<std::uint32_t>(0.43f * h) + 1;
    EXPECT_NE(fb.at(0, far_row), kGround);
    EXPECT_NE(fb.at(0, far_row), kHorizon);
}

TEST(View, NothingAtOrBeyondTheFarLimitIsSampled) {
    // A wall of the greatest height across the view, 1 unit above the
    // ground: seen when it stands within the far limit, not beyond it.
    struct Case {
        std::uint32_t begin, end;
        bool visible;
    };
    const Framebuffer flat = draw(64, 100, plain(16, 2048, 0), cockpit_at(8, 0, 1));
    for (const Case c : {Case{600, 640, true}, Case{721, 800, false}}) {
        const Framebuffer fb = draw(64, 100, plain(16, 2048, 0, c.begin, c.end), cockpit_at(8, 0, 1));
        EXPECT_EQ(fb.pixels != flat.pixels, c.visible) << c.begin;
    }
}

TEST(View, MarkerSizeFollowsTheFrameHeight) {
    for (const auto& [height, size] : {std::pair{720u, 7}, {1080u, 11}, {2160u, 22}, {480u, 5}, {32u, 5}, {100000u, 22}}) {
        EXPECT_EQ(marker_size(height), size) << height;
    }
    // Drawn, it spans 2 * (size + 2) + 1 pixels each way.
    FlightState flight = cockpit_at(50, 50, 30);
    flight.completed = false;
    flight.target_z = 150;
    const Box box = marker_box(draw(400, 720, plain(256, 256, 0), flight));
    EXPECT_EQ(box.width(), 2 * (7 + 2) + 1);
    EXPECT_EQ(box.bottom - box.top + 1, 2 * (7 + 2) + 1);
}

TEST(View, MarkerIsADiamondRingWithDarkEdges) {
    FlightState flight = cockpit_at(50, 50, 30);
    flight.completed = false;
    flight.target_z = 150;
    const Framebuffer fb = draw(400, 720, plain(256, 256, 0), flight);
    const Box box = marker_box(fb);
    const auto cx = static_cast<std::uint32_t>(box.centre_x());
    const auto cy = static_cast<std::uint32_t>(box.centre_y());
    // Along a line out of the centre: outside, dark, three fill, dark, inside.
    const std::uint32_t expected[] = {kMarkerEdge, kMarkerFill, kMarkerFill, kMarkerFill, kMarkerEdge};
    for (std::uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(fb.at(cx + 9 - k, cy), expected[k]) << k;
        EXPECT_EQ(fb.at(cx, cy - 9 + k), expected[k]) << k;
    }
    EXPECT_NE(fb.at(cx, cy), kMarkerFill);
    EXPECT_NE(fb.at(cx, cy), kMarkerEdge);
    // On the diagonal: |i| + |j| = 7 is the middle of the band.
    EXPECT_EQ(fb.at(cx + 3, cy + 4), kMarkerFill);
    EXPECT_EQ(fb.at(cx + 5, cy + 4), kMarkerEdge);
}

TEST(View, MarkerStraightAheadIsCentredAndOneBehindIsPinnedToItsSide) {
    const std::uint32_t w = 320, h = 240;  // size 5, margin 9
    const Terrain terrain = plain(256, 256, 0);
    FlightState flight = cockpit_at(50, 50, 30);
    flight.completed = false;

    flight.target_x = 50;
    flight.target_z = 150;  // 100 ahead
    Box box = marker_box(draw(w, h, terrain, flight));
    EXPECT_EQ(box.centre_x(), w / 2);
    // Its centre is 6 above the ground: (30 - 6) * f / 100 below the horizon.
    EXPECT_EQ(box.centre_y(), static_cast<std::int64_t>(0.43f * h + 0.93f * h * 24.0f / 100.0f));

    flight.target_x = 40;  // behind, on the left
    flight.target_z = 0;
    box = marker_box(draw(w, h, terrain, flight));
    EXPECT_EQ(box.centre_x(), 9);
    EXPECT_EQ(box.centre_y(), static_cast<std::int64_t>(0.43f * h));

    flight.target_x = 60;  // behind, on the right
    box = marker_box(draw(w, h, terrain, flight));
    EXPECT_EQ(box.centre_x(), w - 9);
    EXPECT_EQ(box.centre_y(), static_cast<std::int64_t>(0.43f * h));

    flight.target_x = 450;  // ahead but far off to the right: pinned too
    flight.target_z = 60;
    box = marker_box(draw(w, h, terrain, flight));
    EXPECT_EQ(box.centre_x(), w - 9);
}

TEST(View, MarkerReachingPastTheBorderIsDrawnInPart) {
    // A 32-wide, 2160-high frame: the ring (size 22, margin 26) is wider
    // than the frame. The centre column 16 lies left of the margin, so the
    // marker goes to column max(32 - 26, 26) = 26 and is cut at the right.
    FlightState flight = cockpit_at(50, 50, 30);
    flight.completed = false;
    flight.target_z = 150;
    const Framebuffer fb = draw(32, 2160, plain(256, 256, 0), flight);
    const Box box = marker_box(fb);
    EXPECT_EQ(box.left, 26 - 24);
    EXPECT_EQ(box.right, 31);
    EXPECT_EQ(fb.at(31, static_cast<std::uint32_t>(box.centre_y() - 19)), kMarkerEdge);  // |i| + |j| = 19 + 5 = 24
}

TEST(View, CompletedTrainingHidesOnlyTheMarker) {
    std::mt19937_64 rng(5);
    const Terrain terrain = hilly_terrain(256, 256, rng);
    FlightState flight = cockpit_at(50, 50, 45);
    flight.target_z = 150;
    flight.completed = false;
    const Framebuffer with_marker = draw(320, 240, terrain, flight);
    flight.completed = true;
    const Framebuffer without = draw(320, 240, terrain, flight);
    EXPECT_EQ(marker_box(without).right, -1);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < with_marker.pixels.size(); ++i) {
        if (with_marker.pixels[i] != without.pixels[i]) {
            ++differing;
            EXPECT_TRUE(with_marker.pixels[i] == kMarkerFill || with_marker.pixels[i] == kMarkerEdge);
        }
    }
    EXPECT_GT(differing, 0u);
}

// The terrain pass works in the framebuffer's working memory: one made
// without it, or too small for a taller frame, gets it; whatever an earlier
// frame left there does not show.
TEST(View, WorkingMemoryOfTheFramebufferNeverShows) {
    std::mt19937_64 rng(7);
    const Terrain terrain = hilly_terrain(256, 256, rng);
    const FlightState flight = cockpit_at(50, 50, 45, 0.7f);
    for (const std::uint32_t h : {240u, 3000u}) {
        const Framebuffer expected = draw(100, h, terrain, flight);
        Framebuffer bare;
        bare.width = 100;
        bare.height = h;
        bare.pixels.assign(std::size_t{100} * h, 0);
        bare.scratch.assign(10, 0);
        render_view(bare, terrain, flight, std::nullopt);
        EXPECT_EQ(bare.pixels, expected.pixels) << "height " << h;
        std::fill(bare.scratch.begin(), bare.scratch.end(), 0xDEADBEEF);
        render_view(bare, terrain, flight, std::nullopt);
        EXPECT_EQ(bare.pixels, expected.pixels) << "height " << h;
    }
}

TEST(View, HelicopterOnlyInTheChaseViewCompletedOrNot) {
    // One flat triangle of its own colour across the helicopter's origin.
    constexpr std::uint32_t kBody = 0x7A1E5C;
    AircraftModel model;
    ModelMaterial body;
    body.colour = kBody;
    model.materials.push_back(body);
    ModelTriangle tri;
    tri.vertices = {ModelVertex{0, 0, -2, -1, 0}, ModelVertex{0, 0, 2, -1, 0}, ModelVertex{0, 0, 0, 2, 0}};
    model.triangles.push_back(tri);
    const auto body_pixels = [&](const Framebuffer& fb) {
        return std::count(fb.pixels.begin(), fb.pixels.end(), kBody);
    };
    const Terrain terrain = plain(256, 256, 0);
    FlightState flight = cockpit_at(100, 100, 10);
    const ChaseRequest chase{model, CameraOrbit{0.0f, 0.1f}, 0.0f};
    EXPECT_GT(body_pixels(draw(320, 240, terrain, flight, chase)), 100);
    EXPECT_EQ(body_pixels(draw(320, 240, terrain, flight)), 0);
    flight.completed = false;
    EXPECT_GT(body_pixels(draw(320, 240, terrain, flight, chase)), 100);
}

}  // namespace
}  // namespace vh::test
