/*
 * Checks the generated demo terrain by measuring its height and colour layers instead of comparing
 * them with stored data. The archive is loaded once for the suite and shared read-only by the
 * tests. Some tests scan every cell through the byte and palette helpers, wrapping at the tile's
 * edge; others sample the ground in world coordinates along the built-in route. The limits are
 * broad statistics, so the generator may change in detail as long as the land keeps its character.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "demo_data/terrain_generator.hpp"
#include "world/terrain.hpp"

namespace vh {
namespace {

// The terrain lives in a static pointer from suite set-up to tear-down. Tests reach it only
// through a const reference, so none can alter what the next one sees.
class DemoTerrainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto loaded = Terrain::load(VH_DEMO_ARCHIVE);
        ASSERT_TRUE(loaded) << loaded.error();
        terrain_ = new Terrain(std::move(*loaded));
    }
    static void TearDownTestSuite() {
        delete terrain_;
        terrain_ = nullptr;
    }

    static const Terrain& terrain() { return *terrain_; }
    static int height_byte(std::uint32_t x, std::uint32_t z) {
        // Cells are stored row by row along x. Widening z before the multiplication keeps the
        // index from being computed in 32 bits.
        return terrain().heights()[x + std::size_t{z} * terrain().width()];
    }
    static std::uint32_t colour(std::uint32_t x, std::uint32_t z) {
        // The colour layer holds palette indices, so a colour takes two lookups: cell to index,
        // then index to a packed value with red in bits 16 to 23.
        return terrain().palette()[terrain().colours()[x + std::size_t{z} * terrain().width()]];
    }
    static int brightness(std::uint32_t rgb) {
        // Red, green and blue are weighted 3, 6 and 1 out of 10, which keeps the result within 0
        // to 255. For 0xFF8000 that is (765 + 768 + 0) / 10 = 153.
        return static_cast<int>(((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)) / 10;
    }

    // The start and the built-in route's markers, as the program places them.
    static float start_x() { return 0.45f * static_cast<float>(terrain().width()); }
    static float start_z() { return 0.35f * static_cast<float>(terrain().height()); }

private:
    static inline Terrain* terrain_ = nullptr;
};

TEST_F(DemoTerrainTest, IsOneSquareTileOfBothLayers) {
    EXPECT_EQ(terrain().width(), demo::kTerrainSize);
    EXPECT_EQ(terrain().height(), demo::kTerrainSize);
}

// The world repeats, so the step across the tile's edge must be no larger
// than the steps inside it: a layer made without wrapping shows a cliff or
// a colour seam there.
TEST_F(DemoTerrainTest, EdgesMeetInBothDirections) {
    const std::uint32_t n = terrain().width();
    struct Steps {
        double mean_inside = 0, mean_edge = 0;
        int max_inside = 0, max_edge = 0;
    };
    // b walks in the tested direction and a picks the line across it. Of the n * n steps, the n
    // that return to cell 0 cross the edge and the other n * (n - 1) lie inside, hence the two
    // divisors below.
    const auto measure = [&](auto value, bool along_x) {
        Steps s;
        for (std::uint32_t a = 0; a < n; ++a) {
            for (std::uint32_t b = 0; b < n; ++b) {
                // With n = 4, b = 3 gives b1 = 0, so the last cell is compared with the first one,
                // its neighbour in the repeating world.
                const std::uint32_t b1 = (b + 1) % n;
                const int step = along_x ? std::abs(value(b1, a) - value(b, a)) : std::abs(value(a, b1) - value(a, b));
                if (b1 == 0) {
                    s.mean_edge += step;
                    s.max_edge = std::max(s.max_edge, step);
                } else {
                    s.mean_inside += step;
                    s.max_inside = std::max(s.max_inside, step);
                }
            }
        }
        s.mean_inside /= static_cast<double>(n) * (n - 1);
        s.mean_edge /= n;
        return s;
    };
    const auto height = [](std::uint32_t x, std::uint32_t z) { return height_byte(x, z); };
    const auto light = [](std::uint32_t x, std::uint32_t z) { return brightness(colour(x, z)); };
    for (bool along_x : {true, false}) {
        for (const Steps& s : {measure(height, along_x), measure(light, along_x)}) {
            SCOPED_TRACE(along_x ? "along x" : "along z");
            EXPECT_LE(s.max_edge, s.max_inside);
            // The added 0.5 keeps a nearly flat layer from failing on tiny steps: a mean of 0.4
            // inside allows 1.3 at the edge.
            EXPECT_LE(s.mean_edge, 2.0 * s.mean_inside + 0.5);
        }
    }
}

TEST_F(DemoTerrainTest, HeightsSpanTheRangeWithWaterAtTheBottom) {
    const auto& h = terrain().heights();
    EXPECT_EQ(*std::min_element(h.begin(), h.end()), demo::kWaterHeight);
    EXPECT_EQ(*std::max_element(h.begin(), h.end()), 255);
    // The share of the map's cells that count out of all of them.
    const auto share = [&](std::ptrdiff_t count) { return static_cast<double>(count) / static_cast<double>(h.size()); };
    const auto water = share(std::count(h.begin(), h.end(), demo::kWaterHeight));
    EXPECT_GT(water, 0.01);
    EXPECT_LT(water, 0.25);
    // Plains, hills and mountains: every third of the height range is used.
    const auto low = share(std::count_if(h.begin(), h.end(), [](std::uint8_t b) { return b > 0 && b < 85; }));
    const auto mid = share(std::count_if(h.begin(), h.end(), [](std::uint8_t b) { return b >= 85 && b < 170; }));
    const auto high = share(std::count_if(h.begin(), h.end(), [](std::uint8_t b) { return b >= 170; }));
    EXPECT_GT(low, 0.3);
    EXPECT_GT(mid, 0.03);
    EXPECT_GT(high, 0.002);
}

// The built-in route flies 135 units along +z from the start: it must cross
// the river and a ridge, and end on level land where the pilot sets down.
TEST_F(DemoTerrainTest, RouteCrossesVariedGroundAndEndsOnLevelLand) {
    const float x0 = start_x(), z0 = start_z();
    EXPECT_GT(terrain().sample(x0, z0).height, 0.0f) << "the start is on land";

    float lowest = 60.0f, highest = 0.0f;
    int water = 0;
    // Both ends are included, so this takes 136 samples, one per unit.
    for (int d = 0; d <= 135; ++d) {
        const float h = terrain().sample(x0, z0 + static_cast<float>(d)).height;
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
        // The comparison is exact on purpose: a shore sample even slightly above zero counts as
        // land.
        water += h == 0.0f;
    }
    EXPECT_GT(water, 3) << "the route crosses open water";
    EXPECT_GT(highest - lowest, 15.0f);
    const float landing = terrain().sample(x0, z0 + 135.0f).height;
    EXPECT_GT(terrain().sample(x0, z0 + 90.0f).height, landing + 8.0f) << "the middle marker stands on a ridge";

    // Everything within the landing radius (12) is land and nearly level.
    float low = 60.0f, high = 0.0f;
    for (int dz = -12; dz <= 12; ++dz) {
        for (int dx = -12; dx <= 12; ++dx) {
            // 144 is 12 squared, which trims the square to a disc: an offset of (8, 8) gives 128
            // and is checked, (9, 8) gives 145 and is skipped.
            if (dx * dx + dz * dz > 144) continue;
            const float h = terrain().sample(x0 + static_cast<float>(dx), z0 + 135.0f + static_cast<float>(dz)).height;
            low = std::min(low, h);
            high = std::max(high, h);
        }
    }
    EXPECT_GT(low, 0.0f);
    EXPECT_LT(high - low, 1.5f);
}

TEST_F(DemoTerrainTest, ColoursReadAsAnAerialPhotograph) {
    const std::uint32_t n = terrain().width();
    // This counts distinct palette indices, of which a byte allows at most 256.
    std::set<std::uint8_t> used(terrain().colours().begin(), terrain().colours().end());
    EXPECT_GT(used.size(), 200u) << "a rich palette, not a few flat classes";

    // Water is blue-green; the highest ground is bright snow and rock; the
    // slopes that face the sun are brighter than those that turn away.
    std::int64_t water_blue = 0, water_red = 0, water_count = 0;
    std::int64_t peak_light = 0, peak_count = 0, low_light = 0, low_count = 0;
    std::int64_t sunny = 0, sunny_count = 0, shaded = 0, shaded_count = 0;
    const float sun_len = std::hypot(demo::kSunX, demo::kSunZ);
    for (std::uint32_t z = 0; z < n; ++z) {
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint32_t c = colour(x, z);
            const int h = height_byte(x, z);
            if (h == demo::kWaterHeight) {
                water_blue += c & 0xFF;
                water_red += (c >> 16) & 0xFF;
                ++water_count;
                // Water leaves the loop here so that its colour affects neither the height groups
                // nor the slope groups.
                continue;
            }
            // Cells from 60 to 239 join neither height group, which keeps the two well apart, but
            // they still take part in the slope comparison.
            if (h >= 240) {
                peak_light += brightness(c);
                ++peak_count;
            } else if (h < 60) {
                low_light += brightness(c);
                ++low_count;
            }
            // The slope at a cell is half the difference between its two neighbours, scaled to
            // world height. Adding n before subtracting 1 keeps the unsigned index from going
            // below zero at x = 0, where the neighbour is cell n - 1.
            const float gx = 0.5f * kHeightScale * static_cast<float>(height_byte((x + 1) % n, z) - height_byte((x + n - 1) % n, z));
            const float gz = 0.5f * kHeightScale * static_cast<float>(height_byte(x, (z + 1) % n) - height_byte(x, (z + n - 1) % n));
            // The negated gradient points downhill, so the result is positive where the ground
            // falls along (kSunX, kSunZ). Dividing by the length makes it a slope per cell
            // whatever the size of that vector. Values from -0.5 to 0.5 are too level to tell and
            // are counted on neither side.
            const float facing = (-gx * demo::kSunX - gz * demo::kSunZ) / sun_len;
            if (facing > 0.5f) {
                sunny += brightness(c);
                ++sunny_count;
            } else if (facing < -0.5f) {
                shaded += brightness(c);
                ++shaded_count;
            }
        }
    }
    ASSERT_GT(water_count, 0);
    // The peak, sunny and shaded counts are divisors below, so a zero must stop the test before
    // the integer divisions.
    ASSERT_GT(peak_count, 0);
    ASSERT_GT(sunny_count, 0);
    ASSERT_GT(shaded_count, 0);
    // Both sums cover the same water cells, so they compare like averages without a division.
    EXPECT_GT(water_blue, water_red);
    EXPECT_GT(peak_light / peak_count, low_light / low_count + 40);
    // Integer arithmetic from left to right: a shaded mean of 41 gives 41 * 3 / 2 = 61, so the
    // sunny mean must be at least 62.
    EXPECT_GT(sunny / sunny_count, shaded / shaded_count * 3 / 2);
}

// Near ground must not be flat colour: neighbouring pixels of the same kind
// of ground still differ.
TEST_F(DemoTerrainTest, NearGroundHasFineDetail) {
    const float x0 = start_x(), z0 = start_z();
    int differing = 0, pairs = 0;
    // The patch lies ahead of the start along +z, 100 rows of 60 pairs, which makes 6000 pairs.
    for (int dz = 40; dz < 140; ++dz) {
        for (int dx = -30; dx < 30; ++dx) {
            const auto a = terrain().sample(x0 + static_cast<float>(dx), z0 + static_cast<float>(dz)).colour;
            const auto b = terrain().sample(x0 + static_cast<float>(dx + 1), z0 + static_cast<float>(dz)).colour;
            differing += a != b;
            ++pairs;
        }
    }
    // Doubling avoids a rounded half: at least 3001 of the 6000 pairs must differ.
    EXPECT_GT(differing * 2, pairs);
}

}  // namespace
}  // namespace vh
