// The program's icon: the helicopter side-on, fitted into a square with a
// see-through background, and the tool that writes it as a PNG.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "icon/icon_picture.hpp"
#include "res_support.hpp"
#include "support/temp_dir.hpp"
#include "world/helicopter.hpp"

namespace vh::test {
namespace {

inline const char* icon_program() { return VH_ICON_PROGRAM; }

std::uint32_t alpha(std::uint32_t pixel) { return pixel >> 24; }

// The smallest rectangle holding every pixel that is not fully see-through.
struct Box {
    std::uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;  // right, bottom exclusive
};

Box visible_box(const RgbaImage& icon) {
    Box box;
    for (std::uint32_t y = 0; y < icon.height; ++y) {
        for (std::uint32_t x = 0; x < icon.width; ++x) {
            if (alpha(icon.at(x, y)) == 0) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

ModelTriangle flat_triangle(std::uint32_t material, ModelVertex a, ModelVertex b, ModelVertex c) {
    ModelTriangle triangle;
    triangle.material = material;
    triangle.vertices = {a, b, c};
    return triangle;
}

// A 4 x 4 square standing across the helicopter's length (x = 0): its front
// half (+z, where the nose points) white, its back half black, the two
// colours the background is told apart with.
AircraftModel two_tone_square() {
    AircraftModel model;
    model.materials.resize(2);
    model.materials[0].colour = 0xFFFFFF;
    model.materials[1].colour = 0x000000;
    const auto v = [](float y, float z) { return ModelVertex{0, 0, 0, y, z}; };
    model.triangles = {
        flat_triangle(0, v(-2, 0), v(2, 0), v(2, 2)), flat_triangle(0, v(-2, 0), v(2, 2), v(-2, 2)),
        flat_triangle(1, v(-2, -2), v(2, -2), v(2, 0)), flat_triangle(1, v(-2, -2), v(2, 0), v(-2, 0)),
    };
    return model;
}

TEST(Icon, SideOnWithTheNoseRightFittedOverASeeThroughGround) {
    const RgbaImage icon = icon::draw_icon(two_tone_square(), 48);
    ASSERT_EQ(icon.width, 48u);
    ASSERT_EQ(icon.height, 48u);
    // Seen side-on the square stays square; it fills the icon but for a
    // margin of about two pixels on every side.
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 48; ++x) {
            const std::uint32_t p = icon.at(x, y);
            if (x >= 3 && x < 45 && y >= 3 && y < 45) {
                ASSERT_EQ(alpha(p), 255u) << x << "," << y;
                // The nose half on the right, each half in its own colour,
                // although each matches one of the backgrounds.
                if (x < 23) {
                    ASSERT_EQ(p, 0xFF000000u) << x << "," << y;
                } else if (x > 24) {
                    ASSERT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
                }
            } else if (x < 1 || x >= 47 || y < 1 || y >= 47) {
                ASSERT_EQ(p, 0u) << x << "," << y;
            }
        }
    }
    // The edges are smoothed: partly covered pixels are partly see-through.
    const auto partial = std::count_if(icon.pixels.begin(), icon.pixels.end(),
                                       [](std::uint32_t p) { return alpha(p) > 0 && alpha(p) < 255; });
    EXPECT_GE(partial, 4 * 42);
}

TEST(Icon, DemoHelicopterLiesAlongTheIconCentred) {
    const auto model = load_aircraft(VH_DEMO_ARCHIVE);
    ASSERT_TRUE(model) << model.error();
    for (const std::uint32_t size : {48u, 256u}) {
        SCOPED_TRACE(size);
        const RgbaImage icon = icon::draw_icon(*model, size);
        const Box box = visible_box(icon);
        ASSERT_LT(box.left, box.right);
        // Long and low, filling the width but for the margin, centred.
        EXPECT_GE(box.right - box.left, size * 9 / 10);
        EXPECT_GT(box.right - box.left, 2 * (box.bottom - box.top));
        EXPECT_LE(std::max(box.left, size - box.right) - std::min(box.left, size - box.right), 1u);
        EXPECT_LE(std::max(box.top, size - box.bottom) - std::min(box.top, size - box.bottom), 1u);
        const auto opaque = std::count_if(icon.pixels.begin(), icon.pixels.end(),
                                          [](std::uint32_t p) { return alpha(p) == 255; });
        EXPECT_GT(static_cast<std::size_t>(opaque), std::size_t{size} * size / 20);
    }
}

TEST(IconProgram, WritesTheIconAsAnRgbaPng) {
    TempDir dir;
    const auto run = run_process(icon_program(), {VH_DEMO_ARCHIVE, "48", "icon.png"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const StoredPng png = read_stored_png(dir.file("icon.png"));
    ASSERT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
    ASSERT_EQ(png.bit_depth, 8);
    ASSERT_EQ(png.width, 48u);
    ASSERT_EQ(png.height, 48u);
    const RgbaImage drawn = icon::draw_icon(*load_aircraft(VH_DEMO_ARCHIVE), 48);
    ASSERT_EQ(png.samples.size(), drawn.pixels.size() * 4);
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
        const std::uint32_t back = std::uint32_t{png.samples[4 * i + 3]} << 24 |
                                   std::uint32_t{png.samples[4 * i]} << 16 |
                                   std::uint32_t{png.samples[4 * i + 1]} << 8 | png.samples[4 * i + 2];
        ASSERT_EQ(back, drawn.pixels[i]) << i;
    }
}

TEST(IconProgram, RefusesBadArgumentsWithOneLine) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"missing.res", "48", "icon.png"}, "missing.res: Aircraft: No such file or directory\n"},
        {{VH_DEMO_ARCHIVE, "0", "icon.png"}, "invalid icon size: 0 (expected 1 to 4096)\n"},
        {{VH_DEMO_ARCHIVE, "48px", "icon.png"}, "invalid icon size: 48px (expected 1 to 4096)\n"},
        {{VH_DEMO_ARCHIVE, "48", "no/such/icon.png"}, "no/such/icon.png: No such file or directory\n"},
        {{VH_DEMO_ARCHIVE, "48"}, "usage: varnholt3-icon <archive> <size> <output.png>\n"},
    };
    for (const auto& c : cases) {
        const auto run = run_process(icon_program(), c.args, dir.path());
        EXPECT_EQ(run.status, 1) << c.err;
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("icon.png")));
}

}  // namespace
}  // namespace vh::test
