// The renderer against the plain reference, bit for bit.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "formats/aircraft_model.hpp"
#include "reference_view.hpp"
#include "render/camera.hpp"
#include "render/pixel_fill.hpp"
#include "render/terrain_pass.hpp"
#include "render/view.hpp"
#include "render_fixtures.hpp"
#include "simd_levels.hpp"

namespace vh::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Pose {
    FlightState flight;
    bool chase = false;
    CameraOrbit orbit;
    float rotor_phase = 0;

    std::string describe() const {
        std::ostringstream out;
        out << "x " << flight.x << " z " << flight.z << " y " << flight.y << " heading " << flight.heading
            << " target " << flight.target_x << "," << flight.target_z << " completed " << flight.completed
            << (chase ? " chase yaw " : " cockpit") ;
        if (chase) out << orbit.yaw << " pitch " << orbit.pitch;
        return out.str();
    }
};

// A value from a wide spread: ordinary ones mostly, then the extremes that
// must still produce the same picture.
float pick(std::mt19937_64& rng, float lo, float hi) {
    std::uniform_int_distribution<int> kind(0, 39);
    switch (kind(rng)) {
        case 0: return kNaN;
        case 1: return kInf;
        case 2: return -kInf;
        case 3: return std::uniform_real_distribution<float>(-3e38f, 3e38f)(rng);
        case 4: return std::uniform_real_distribution<float>(-1e12f, 1e12f)(rng);
        case 5: return std::uniform_real_distribution<float>(2e9f, 5e9f)(rng);  // past 32 bits
        default: return std::uniform_real_distribution<float>(lo, hi)(rng);
    }
}

Pose random_pose(std::mt19937_64& rng, const Terrain& terrain) {
    const float tw = static_cast<float>(terrain.width());
    const float th = static_cast<float>(terrain.height());
    Pose p;
    p.flight.x = pick(rng, -2.0f * tw, 3.0f * tw);
    p.flight.z = pick(rng, -2.0f * th, 3.0f * th);
    p.flight.y = pick(rng, -10.0f, 200.0f);
    p.flight.heading = pick(rng, -7.0f, 13.0f);
    std::uniform_real_distribution<float> near(-300.0f, 300.0f);
    p.flight.target_x = std::bernoulli_distribution(0.9)(rng) ? p.flight.x + near(rng) : pick(rng, -1e4f, 1e4f);
    p.flight.target_z = std::bernoulli_distribution(0.9)(rng) ? p.flight.z + near(rng) : pick(rng, -1e4f, 1e4f);
    p.flight.speed = pick(rng, 0.0f, 45.0f);
    p.flight.completed = std::bernoulli_distribution(0.15)(rng);
    p.chase = std::bernoulli_distribution(0.6)(rng);
    p.orbit.yaw = pick(rng, -7.0f, 7.0f);
    p.orbit.pitch = pick(rng, -1.6f, 1.6f);
    p.rotor_phase = pick(rng, 0.0f, 6.3f);
    return p;
}

Terrain random_terrain(std::mt19937_64& rng) {
    static const std::uint32_t sizes[] = {1, 2, 3, 7, 16, 31, 64, 100, 128, 255, 256, 300, 512};
    std::uniform_int_distribution<std::size_t> size(0, std::size(sizes) - 1);
    const std::uint32_t w = sizes[size(rng)];
    const std::uint32_t h = sizes[size(rng)];
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0: return noise_terrain(w, h, rng);
        case 1: return flat_terrain(w, h, static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 256));
        default: return hilly_terrain(w, h, rng, std::bernoulli_distribution(0.3)(rng));
    }
}

// Draws the pose the reference way and at every vector width this
// processor runs, into frames prefilled with different garbage (so a pixel
// one of them forgets to write shows up), and compares.
::testing::AssertionResult same_view(std::uint32_t w, std::uint32_t h, const Terrain& terrain, const Pose& pose,
                                      const AircraftModel& model) {
    std::optional<ChaseRequest> chase;
    if (pose.chase) chase.emplace(ChaseRequest{model, pose.orbit, pose.rotor_phase});
    Framebuffer expected(w, h);
    std::fill(expected.pixels.begin(), expected.pixels.end(), 0xDEADBEEF);
    reference_render_view(expected, terrain, pose.flight, chase);
    for (const SimdLevel level : simd_levels()) {
        const SimdLevelLimit limit(level);
        Framebuffer actual(w, h);
        std::fill(actual.pixels.begin(), actual.pixels.end(), 0x0BADF00D);
        render_view(actual, terrain, pose.flight, chase);
        auto result = same_pixels(expected, actual);
        if (!result) {
            return result << "\nframe " << w << "x" << h << ", terrain " << terrain.width() << "x" << terrain.height()
                          << ", " << pose.describe() << ", " << simd_level_name(level);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ViewDifferential, RandomPosesViewsAndTerrains) {
    std::mt19937_64 rng(20240611);
    const AircraftModel model = random_model(rng, 40);
    const AircraftModel no_model;
    std::uniform_int_distribution<std::uint32_t> side(24, 260);
    int chase_views = 0, helicopter_seen = 0;
    for (int t = 0; t < 60; ++t) {
        const Terrain terrain = random_terrain(rng);
        for (int i = 0; i < 8; ++i) {
            const Pose pose = random_pose(rng, terrain);
            const std::uint32_t w = side(rng), h = side(rng);
            ASSERT_TRUE(same_view(w, h, terrain, pose, model));
            if (pose.chase && w >= 32 && h >= 32) {
                // The helicopter must be in the picture often enough for
                // its arguments to be checked.
                ++chase_views;
                Framebuffer with(w, h), without(w, h);
                const ChaseRequest request{model, pose.orbit, pose.rotor_phase};
                render_view(with, terrain, pose.flight, request);
                render_view(without, terrain, pose.flight, ChaseRequest{no_model, pose.orbit, pose.rotor_phase});
                helicopter_seen += with.pixels != without.pixels;
            }
        }
    }
    EXPECT_GT(helicopter_seen, chase_views / 3) << chase_views;
}

// A rectangle the caller paints over afterwards changes no pixel outside
// it; the view does leave pixels inside it unwritten, so the rectangle is
// worth passing.
TEST(ViewDifferential, CoveredRectangleChangesNothingOutsideIt) {
    std::mt19937_64 rng(20261217);
    const AircraftModel model = random_model(rng, 200);
    constexpr std::uint32_t kGarbage = 0x0BADF00D, kPanel = 0x00123456;
    auto paint = [](Framebuffer& fb, const PixelRect& r) {
        for (std::uint32_t y = r.top; y < std::min(r.bottom, fb.height); ++y) {
            for (std::uint32_t x = r.left; x < std::min(r.right, fb.width); ++x)
                fb.pixels[std::size_t{y} * fb.width + x] = kPanel;
        }
    };
    int left_unwritten = 0;
    for (int t = 0; t < 9; ++t) {
        const Terrain terrain = t % 3 == 0 ? random_terrain(rng) : hilly_terrain(256, 256, rng);
        for (int i = 0; i < 5; ++i) {
            Pose pose = random_pose(rng, terrain);
            if (i % 2 == 0) {
                // A chase view over the terrain, the helicopter near the middle.
                pose.flight = {
                    .x = 100.5f, .z = 90.25f, .y = 40.0f, .heading = 0.4f, .target_x = 120.0f, .target_z = 130.0f};
                pose.chase = true;
                pose.orbit = {.yaw = std::uniform_real_distribution<float>(0.0f, 6.28f)(rng), .pitch = 0.3f};
            }
            // Once at a size whose rows are streamed past the caches: as
            // wide as 3840 x 2160, a few rows over the size that streams.
            const bool large = t == 0 && i == 0;
            const std::uint32_t w = large ? 3840 : std::uniform_int_distribution<std::uint32_t>(32, 700)(rng);
            const std::uint32_t h = large ? static_cast<std::uint32_t>(kCachedFrameBytes / (3840 * 4) + 8)
                                          : std::uniform_int_distribution<std::uint32_t>(32, 400)(rng);
            std::uniform_int_distribution<std::uint32_t> across(0, w + 20), down(0, h + 20);
            const std::uint32_t x0 = across(rng), x1 = across(rng), y0 = down(rng), y1 = down(rng);
            const PixelRect rects[] = {
                // anywhere, perhaps past the edges; as a screen panel lies;
                // the whole frame; wholly outside it
                {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)},
                {w / 8, h / 3, w - w / 8, h / 3 + h / 4},
                {0, 0, w, h},
                {w, h, 2 * w, 2 * h},
            };
            std::optional<ChaseRequest> chase;
            if (pose.chase) chase.emplace(ChaseRequest{model, pose.orbit, pose.rotor_phase});
            Framebuffer expected(w, h);
            render_view(expected, terrain, pose.flight, chase);
            // The large frame is slow to draw: only the panel's rectangle there.
            for (const PixelRect& covered : large ? std::span(rects).subspan(1, 1) : std::span(rects)) {
                Framebuffer painted = expected;
                paint(painted, covered);
                for (const SimdLevel level : simd_levels()) {
                    const SimdLevelLimit limit(level);
                    Framebuffer actual(w, h);
                    std::fill(actual.pixels.begin(), actual.pixels.end(), kGarbage);
                    render_view(actual, terrain, pose.flight, chase, ObjectiveMarker::Shown, covered);
                    left_unwritten += std::count(actual.pixels.begin(), actual.pixels.end(), kGarbage) > 0;
                    paint(actual, covered);
                    ASSERT_TRUE(same_pixels(painted, actual))
                        << w << "x" << h << " covered " << covered.left << "," << covered.top << " to " << covered.right
                        << "," << covered.bottom << ", " << pose.describe() << ", " << simd_level_name(level);
                }
            }
        }
    }
    EXPECT_GT(left_unwritten, 0);
}

// The framebuffer's working memory carries the terrain pass's markers from
// block to block and frame to frame, and is cleared only once in a while: a
// long run of frames into one framebuffer, over changing terrains, views
// and covered rectangles, draws every frame as a fresh framebuffer would.
TEST(ViewDifferential, FrameAfterFrameIntoOneFramebuffer) {
    std::mt19937_64 rng(31);
    const AircraftModel model = random_model(rng, 40);
    const Terrain terrains[] = {hilly_terrain(256, 256, rng), noise_terrain(100, 300, rng), random_terrain(rng)};
    for (const SimdLevel level : simd_levels()) {
        const SimdLevelLimit limit(level);
        for (const auto& [w, h] : {std::pair{200u, 150u}, std::pair{333u, 97u}}) {
            Framebuffer reused(w, h);
            // Enough frames of a few blocks each to run through every tag
            // of the markers several times.
            for (int frame = 0; frame < 160; ++frame) {
                const Terrain& terrain = terrains[static_cast<std::size_t>(frame) % std::size(terrains)];
                const Pose pose = random_pose(rng, terrain);
                std::optional<ChaseRequest> chase;
                if (pose.chase) chase.emplace(ChaseRequest{model, pose.orbit, pose.rotor_phase});
                const bool panel = frame % 3 == 0;
                const PixelRect covered = panel ? PixelRect{w / 8, h / 3, w - w / 8, h / 2} : PixelRect{};
                Framebuffer fresh(w, h);
                render_view(fresh, terrain, pose.flight, chase, ObjectiveMarker::Shown, covered);
                render_view(reused, terrain, pose.flight, chase, ObjectiveMarker::Shown, covered);
                for (std::uint32_t y = 0; y < h; ++y) {
                    for (std::uint32_t x = 0; x < w; ++x) {
                        if (covered.holds(x, y, x + 1, y + 1)) continue;
                        const std::size_t i = std::size_t{y} * w + x;
                        ASSERT_EQ(reused.pixels[i], fresh.pixels[i])
                            << "pixel " << x << "," << y << " of frame " << frame << ", " << w << "x" << h << ", "
                            << pose.describe() << ", " << simd_level_name(level);
                    }
                }
            }
        }
    }
}

TEST(ViewDifferential, FrameShapes) {
    std::mt19937_64 rng(7);
    const AircraftModel model = random_model(rng, 40);
    const Terrain terrain = hilly_terrain(256, 256, rng);
    // Tiny, exactly the smallest, odd widths that leave a partial column
    // block, tall ones that narrow the blocks or are drawn column by column
    // straight into the frame, very wide, and full HD sizes.
    const std::pair<std::uint32_t, std::uint32_t> shapes[] = {
        {1, 1}, {31, 600}, {600, 31}, {32, 32}, {33, 47}, {47, 33}, {17, 2000}, {64, 3000},
        {100, 5000}, {5000, 40}, {33, 40000}, {1280, 720}, {1920, 1080}};
    for (const auto& [w, h] : shapes) {
        for (int i = 0; i < 3; ++i) {
            Pose pose = random_pose(rng, terrain);
            ASSERT_TRUE(same_view(w, h, terrain, pose, model));
        }
    }
}

// Each wider level on its own, against the baseline's terrain and the
// reference's whole view; a level this processor lacks is skipped with the
// reason. The other tests draw at every level the processor has.
class WideLevel : public ::testing::TestWithParam<SimdLevel> {};

TEST_P(WideLevel, DrawsWhatTheBaselineAndTheReferenceDraw) {
    const SimdLevel level = GetParam();
    if (const std::string_view missing = missing_level(level); !missing.empty()) GTEST_SKIP() << missing;
    std::mt19937_64 rng(13);
    const AircraftModel model = random_model(rng, 60);
    std::uniform_int_distribution<std::uint32_t> side(32, 300);
    for (int t = 0; t < 20; ++t) {
        const Terrain terrain = random_terrain(rng);
        for (int i = 0; i < 10; ++i) {
            const Pose pose = random_pose(rng, terrain);
            const std::uint32_t w = side(rng), h = i == 0 ? 3000 : side(rng);
            const Camera camera = pose.chase ? Camera::chase(h, terrain, pose.flight, pose.orbit)
                                             : Camera::cockpit(h, pose.flight);
            Framebuffer baseline(w, h), wide(w, h);
            {
                const SimdLevelLimit limit(SimdLevel::Baseline);
                draw_sky_and_terrain(baseline, terrain, camera);
            }
            {
                const SimdLevelLimit limit(level);
                draw_sky_and_terrain(wide, terrain, camera);
            }
            ASSERT_TRUE(same_pixels(baseline, wide)) << w << "x" << h << ", " << pose.describe();
            if (i % 3 != 0) continue;
            std::optional<ChaseRequest> chase;
            if (pose.chase) chase.emplace(ChaseRequest{model, pose.orbit, pose.rotor_phase});
            Framebuffer expected(w, h);
            reference_render_view(expected, terrain, pose.flight, chase);
            const SimdLevelLimit limit(level);
            render_view(wide, terrain, pose.flight, chase);
            ASSERT_TRUE(same_pixels(expected, wide)) << w << "x" << h << ", " << pose.describe();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ViewDifferential, WideLevel, ::testing::Values(SimdLevel::Avx2, SimdLevel::Avx512),
                         [](const ::testing::TestParamInfo<SimdLevel>& level) {
                             return level.param == SimdLevel::Avx2 ? std::string("Avx2") : std::string("Avx512");
                         });

TEST(ViewDifferential, UltraHighDefinition) {
    std::mt19937_64 rng(11);
    const AircraftModel model = random_model(rng, 200);
    const Terrain terrain = hilly_terrain(1024, 1024, rng);
    Pose pose;
    pose.flight = {.x = 460.8f, .z = 358.4f, .y = 40.0f, .heading = 0.4f, .target_x = 480.0f, .target_z = 470.0f};
    pose.chase = true;
    pose.orbit = {.yaw = 6.1f, .pitch = 0.16f};
    ASSERT_TRUE(same_view(3840, 2160, terrain, pose, model));
    pose.chase = false;
    pose.flight.heading = 3.0f;
    ASSERT_TRUE(same_view(3840, 2160, terrain, pose, model));
}

}  // namespace
}  // namespace vh::test
