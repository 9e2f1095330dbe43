#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "formats/archive.hpp"
#include "render/rasterizer.hpp"
#include "world/helicopter.hpp"

namespace vh {
namespace {

struct Extent {
    float lo[3] = {1e9f, 1e9f, 1e9f};
    float hi[3] = {-1e9f, -1e9f, -1e9f};
    void add(float x, float y, float z) {
        const float p[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
};

class DemoHelicopterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto loaded = load_aircraft(VH_DEMO_ARCHIVE);
        ASSERT_TRUE(loaded) << loaded.error();
        model_ = new AircraftModel(std::move(*loaded));
    }
    static void TearDownTestSuite() {
        delete model_;
        model_ = nullptr;
    }
    static const AircraftModel& model() { return *model_; }

    // Extent of the triangles of one spin, in place, rotors at angle 0.
    static Extent extent(PartSpin spin) {
        Extent e;
        for (const ModelTriangle& t : model().triangles) {
            if (t.spin != spin) continue;
            for (const ModelVertex& v : t.vertices) e.add(v.x + t.offset[0], v.y + t.offset[1], v.z + t.offset[2]);
        }
        return e;
    }

private:
    static inline AircraftModel* model_ = nullptr;
};

// About nine units from nose to tail, nose (sensor and gun) towards +z,
// resting on its skids two units below its origin, where the flight model
// holds it on the ground; left and right alike.
TEST_F(DemoHelicopterTest, IsAnAttackHelicopterOfTheRightSizeFacingForward) {
    const Extent body = extent(PartSpin::Fixed);
    EXPECT_GE(body.hi[2] - body.lo[2], 8.0f);
    EXPECT_LE(body.hi[2] - body.lo[2], 10.0f);
    EXPECT_GT(body.hi[2], 3.0f) << "the nose is forward";
    EXPECT_LT(body.lo[2], -5.0f) << "the tail is behind";
    EXPECT_NEAR(body.lo[1], -2.0f, 0.1f);
    EXPECT_NEAR(body.lo[0], -body.hi[0], 0.05f);
    EXPECT_GT(body.hi[0], 1.5f) << "stub wings stand out from the fuselage";
}

// The main rotor turns about the y axis through the origin, so its mast is
// there; the tail rotor turns about x through its own origin, beside the
// fin at the tail.
TEST_F(DemoHelicopterTest, RotorsTurnAboutTheirOwnAxes) {
    const Extent rotor = extent(PartSpin::MainRotor);
    EXPECT_NEAR(rotor.lo[0] + rotor.hi[0], 0.0f, 0.05f);
    EXPECT_NEAR(rotor.lo[2] + rotor.hi[2], 0.0f, 0.05f);
    float reach = 0.0f, blades = 1e9f, top = -1e9f;
    for (const ModelTriangle& t : model().triangles) {
        for (const ModelVertex& v : t.vertices) {
            const float r = std::hypot(v.x + t.offset[0], v.z + t.offset[2]);
            if (t.spin == PartSpin::MainRotor) {
                reach = std::max(reach, r);
                if (r > 0.3f) blades = std::min(blades, v.y);
            } else if (t.spin == PartSpin::Fixed && r > 0.3f && r < 4.0f) {
                top = std::max(top, v.y + t.offset[1]);  // the body under the disc, not the mast or the fin
            }
        }
    }
    EXPECT_GT(reach, 4.0f);
    EXPECT_GT(blades, top) << "the blades clear the body";

    int tail_triangles = 0;
    for (const ModelTriangle& t : model().triangles) {
        if (t.spin != PartSpin::TailRotor) continue;
        ++tail_triangles;
        EXPECT_GT(t.offset[0], 0.1f);
        EXPECT_LT(t.offset[2], -4.5f);
        for (const ModelVertex& v : t.vertices) {
            EXPECT_LT(std::fabs(v.x), 0.1f);
            EXPECT_LT(std::hypot(v.y, v.z), 1.0f);
        }
    }
    EXPECT_GT(tail_triangles, 0);
}

// Painted panels (PCX and LZP1 textures), flat parts, and blades cut out
// of their quads by index-0 transparency.
TEST_F(DemoHelicopterTest, UsesTexturesFlatColoursAndTransparency) {
    int flat = 0, textured = 0;
    const ModelMaterial* blade = nullptr;
    for (const ModelMaterial& m : model().materials) {
        flat += !m.texture.has_value();
        textured += m.texture.has_value();
        if (m.transparent_zero && m.texture) blade = &m;
    }
    EXPECT_GT(flat, 5);
    EXPECT_GT(textured, 5);
    ASSERT_NE(blade, nullptr);
    const auto& pixels = blade->texture->pixels;
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0), 0);
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != 0; }), 0);

    // The texture names of the body's materials, read from its entry: its
    // panels come in several tones, and both texture formats are used.
    auto archive = ResourceArchive::open(VH_DEMO_ARCHIVE);
    ASSERT_TRUE(archive);
    const auto body = archive->read_entry("VRBH_BOD.3DO").value();
    const auto read32 = [&](std::size_t at) {
        return static_cast<std::size_t>(body[at] | body[at + 1] << 8 | body[at + 2] << 16 | body[at + 3] << 24);
    };
    std::set<std::string> names;
    for (std::size_t at = read32(68); at < read32(72); at += 28) {
        std::string name(reinterpret_cast<const char*>(body.data()) + at, 12);
        name.resize(std::min<std::size_t>(name.find('\0'), 12));
        if (!name.empty()) names.insert(name);
    }
    EXPECT_GE(names.size(), 4u);
    std::set<bool> lzp1;
    for (const std::string& name : names) lzp1.insert(archive->read_entry(name).value()[0] == 'L');
    EXPECT_EQ(lzp1.size(), 2u) << "PCX and LZP1 textures";
}

// Seen from the chase camera as the program places it (24 units behind,
// 1280 x 720), the helicopter is a clear, many-toned shape in the middle of
// the picture.
TEST_F(DemoHelicopterTest, ReadsAsASolidFromTheChaseCamera) {
    Framebuffer frame(1280, 720);
    constexpr std::uint32_t kBackground = 0x123456;
    std::fill(frame.pixels.begin(), frame.pixels.end(), kBackground);
    const float pitch = 0.16f, eye_height = 1.25f + 24.0f * std::tan(pitch);
    const float horizon = 0.52f * 720.0f - (eye_height - 1.25f) * 0.93f * 720.0f / 24.0f;
    draw_aircraft(model(), frame, horizon, 0.93f * 720.0f, 6.0831855f, eye_height, 24.0f, 0.7f);

    std::set<std::uint32_t> colours;
    std::uint32_t covered = 0, left = 1280, right = 0;
    for (std::uint32_t y = 0; y < 720; ++y) {
        for (std::uint32_t x = 0; x < 1280; ++x) {
            if (frame.at(x, y) == kBackground) continue;
            ++covered;
            colours.insert(frame.at(x, y));
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_GT(covered, 4000u);
    EXPECT_LT(covered, 60000u);
    EXPECT_GT(colours.size(), 30u);
    EXPECT_LT(left, 640u);
    EXPECT_GT(right, 640u);
    EXPECT_GT(right - left, 150u) << "the rotor disc spans the view";
}

}  // namespace
}  // namespace vh
