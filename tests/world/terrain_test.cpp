/*
 * Checks how a terrain is loaded, sampled and digested. The load tests write small archives of
 * LZP1 layers into a temporary directory and compare the result, or the exact error text, with
 * what went in. The other tests build one numbered terrain in memory, where a cell's colour gives
 * away its position, so a wrong wrap or a mixed-up layer shows as a wrong number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "formats/archive_writer.hpp"
#include "formats/lzp1_writer.hpp"
#include "support/temp_dir.hpp"
#include "world/terrain.hpp"

namespace vh {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Palette = std::array<std::uint32_t, 256>;

// Pixels count up from `first`, wrapping at 256, so layer(10, 12, 100, 2) holds 100 to 219. The
// salt's low four bits shift the whole palette: entry 5 is 0x100005 for salt 1 and 0x200005 for
// salt 2, which shows whose palette a loaded terrain kept.
IndexedImage layer(std::uint32_t width, std::uint32_t height, std::uint8_t first,
                   std::uint32_t palette_salt) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(first + i);
    for (std::uint32_t k = 0; k < 256; ++k) image.palette[k] = 0x100000u * (palette_salt & 15) + k;
    return image;
}

class TerrainLoadTest : public ::testing::Test {
protected:
    // Writes an archive holding the given entries; returns its path.
    std::string archive(std::optional<Bytes> colour, std::optional<Bytes> height,
                        const char* name = "RESOURCE.RES") {
        ArchiveWriter w;
        w.add("OTHER.BIN", "not a layer");
        if (colour) w.add("C1M3_C.PCX", *colour);
        // Added in lower case while the expected errors spell C1M3_D.PCX, so loading works only if
        // letter case is ignored on the way from writer to lookup.
        if (height) w.add("c1m3_d.pcx", *height);
        const std::string path = dir.file(name);
        EXPECT_TRUE(w.write_file(path));
        return path;
    }
    test::TempDir dir;
};

TEST_F(TerrainLoadTest, LoadsBothLayersAndTheColourPalette) {
    const IndexedImage colour = layer(10, 12, 0, 1);
    const IndexedImage height = layer(10, 12, 100, 2);
    const auto terrain = Terrain::load(archive(encode_lzp1(colour), encode_lzp1(height)));
    ASSERT_TRUE(terrain) << terrain.error();
    EXPECT_EQ(terrain->width(), 10u);
    EXPECT_EQ(terrain->height(), 12u);
    EXPECT_EQ(terrain->colours(), colour.pixels);
    EXPECT_EQ(terrain->heights(), height.pixels);
    EXPECT_EQ(terrain->palette(), colour.palette);
}

TEST_F(TerrainLoadTest, PrefixesEveryFailureWithTheArchivePath) {
    const Bytes colour = encode_lzp1(layer(4, 4, 0, 1));
    const Bytes not_lzp1 = {'P', 'C', 'X', 0};
    struct Case {
        const char* what;
        std::optional<Bytes> colour, height;
        std::string message;
    };
    // The rows also fix the order of the checks: an undecodable colour layer is reported even when
    // the height layer is missing, so the colour layer must be found and decoded before the height
    // layer is looked up. The 4 x 4 and 2 x 8 layers both have 16 pixels, so comparing pixel
    // counts would not be enough.
    const Case cases[] = {
        {"colour layer missing", std::nullopt, colour, "C1M3_C.PCX is missing from the archive"},
        {"both missing: the colour layer is named", std::nullopt, std::nullopt,
         "C1M3_C.PCX is missing from the archive"},
        {"height layer missing", colour, std::nullopt, "C1M3_D.PCX is missing from the archive"},
        {"colour layer not LZP1, height layer missing", not_lzp1, std::nullopt,
         "expected an LZP1 image"},
        {"height layer not LZP1", colour, not_lzp1, "expected an LZP1 image"},
        {"fewer rows in the height layer", encode_lzp1(layer(16, 16, 0, 1)),
         encode_lzp1(layer(16, 8, 0, 1)), "terrain layers have different dimensions"},
        {"same pixel count, other shape", colour, encode_lzp1(layer(2, 8, 0, 1)),
         "terrain layers have different dimensions"},
    };
    for (const Case& c : cases) {
        const std::string path = archive(c.colour, c.height);
        const auto terrain = Terrain::load(path);
        ASSERT_FALSE(terrain) << c.what;
        EXPECT_EQ(terrain.error(), path + ": " + c.message) << c.what;
    }

    const std::string missing = dir.file("NOWHERE.RES");
    EXPECT_EQ(Terrain::load(missing).error(), missing + ": No such file or directory");
    const std::string not_archive = dir.write("BROKEN.RES", std::string(64, 'X'));
    EXPECT_EQ(Terrain::load(not_archive).error(), not_archive + ": expected a RESOURCE2xxx archive");
}

// A 10 x 12 terrain whose colour index at (column, row) is column + 10 * row,
// palette entry k is 0xC00000 + k, and whose height bytes equal the colour
// index except for two cells of 0 and 255.
Terrain numbered_terrain() {
    constexpr std::uint32_t w = 10, h = 12;
    std::vector<std::uint8_t> colours(w * h), heights(w * h);
    for (std::uint32_t i = 0; i < w * h; ++i) colours[i] = heights[i] = static_cast<std::uint8_t>(i);
    // Column 3, row 4 is cell 43: its height becomes 255 while its colour stays 43, the one place
    // where the two layers differ.
    heights[3 + 10 * 4] = 255;
    Palette palette;
    for (std::uint32_t k = 0; k < 256; ++k) palette[k] = 0xC00000u + k;
    // Heights come before colours here; both are byte vectors, so swapping them would still
    // compile.
    return Terrain(w, h, std::move(heights), std::move(colours), palette);
}

// The sampled colour names the cell that was hit. Negative positions need a floor and a wrapped
// remainder: x = -10.5 floors to -11 and lands in column 9, where dropping the fraction would give
// -10 and column 0. A NaN coordinate counts as 0 and leaves the other one alone.
TEST(TerrainSampleTest, WrapsPositionsOntoTheLayers) {
    const Terrain terrain = numbered_terrain();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, z;
        std::uint32_t column, row;
    };
    // Saturated floors: the largest 64-bit value is 7 modulo 10 and 7 modulo
    // 12; the smallest is 2 modulo 10 and 4 modulo 12.
    const Case cases[] = {
        {0.0f, 0.0f, 0, 0},       {2.999f, 7.0f, 2, 7},     {-0.5f, 0.0f, 9, 0},
        {0.0f, -0.5f, 0, 11},     {10.0f, 12.0f, 0, 0},     {9.99f, 11.99f, 9, 11},
        {-10.0f, -12.0f, 0, 0},   {-10.5f, -25.0f, 9, 11},  {123.4f, 50.0f, 3, 2},
        {nan, 5.0f, 0, 5},        {5.0f, nan, 5, 0},        {inf, inf, 7, 7},
        {-inf, -inf, 2, 4},       {1e30f, -1e30f, 7, 4},    {-0.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const TerrainSample s = terrain.sample(c.x, c.z);
        EXPECT_EQ(s.colour, 0xC00000u + c.column + 10 * c.row) << c.x << ", " << c.z;
    }
}

TEST(TerrainSampleTest, ScalesHeightBytesToSixtyUnits) {
    const Terrain terrain = numbered_terrain();
    EXPECT_EQ(terrain.sample(0.5f, 0.5f).height, 0.0f);
    EXPECT_FLOAT_EQ(terrain.sample(3.0f, 4.0f).height, 60.0f);
    // The check above tolerates a few units of float rounding; this one demands the exact product,
    // so even a slight change of the scale fails.
    EXPECT_EQ(terrain.sample(3.0f, 4.0f).height, 255 * 0.23529412f);
    EXPECT_EQ(terrain.sample(7.0f, 2.0f).height, 27 * kHeightScale);
    EXPECT_EQ(terrain.sample(7.0f, 2.0f).colour, 0xC00000u + 27);
}

// The renderer reads both layers from the combined cells: every cell must
// pair the height byte (low) with the colour index (high) of its own place.
TEST(TerrainCellsTest, PairEachHeightByteWithItsColourIndex) {
    const Terrain terrain = numbered_terrain();
    ASSERT_EQ(terrain.cells().size(), terrain.heights().size());
    for (std::size_t i = 0; i < terrain.cells().size(); ++i) {
        EXPECT_EQ(terrain.cells()[i], terrain.heights()[i] | terrain.colours()[i] << 8) << "cell " << i;
    }
    // In the other cells both bytes are equal, so only cell 43 would expose a swapped byte order.
    EXPECT_EQ(terrain.cells()[3 + 10 * 4], 0x2BFF);  // height 255, colour 43
}

TEST(TerrainDigestTest, TellsTheLayersAndThePaletteApart) {
    const Terrain terrain = numbered_terrain();
    EXPECT_EQ(terrain.digest(), numbered_terrain().digest());
    // Rebuilds the terrain from edited copies, so `terrain` itself stays as it was and each edit
    // is compared with the same base digest.
    const auto changed = [&](auto change) {
        std::vector<std::uint8_t> heights = terrain.heights(), colours = terrain.colours();
        std::array<std::uint32_t, 256> palette = terrain.palette();
        change(heights, colours, palette);
        return Terrain(terrain.width(), terrain.height(), heights, colours, palette).digest();
    };
    EXPECT_NE(changed([](auto& h, auto&, auto&) { h[5] ^= 1; }), terrain.digest());
    EXPECT_NE(changed([](auto&, auto& c, auto&) { c[5] ^= 1; }), terrain.digest());
    // No pixel uses entry 200, as the indices end at 119, so the digest has to cover more than the
    // colours in use.
    EXPECT_NE(changed([](auto&, auto&, auto& p) { p[200] ^= 1; }), terrain.digest());
}

}  // namespace
}  // namespace vh
