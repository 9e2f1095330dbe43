#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "aircraft/model_reader.hpp"
#include "support/printers.hpp"
#include "terrain/archive.hpp"

namespace vh {
namespace {

// The helicopter's entries, where each is attached and how it turns.
struct PartRow {
    const char* entry;
    int point;  // attachment point, or -1 for the origin
    PartSpin spin;
};
constexpr PartRow kParts[] = {
    {"VRBH_BOD.3DO", -1, PartSpin::Fixed}, {"VRAH_BL1.3DO", -1, PartSpin::MainRotor},
    {"VRAH_RTR.3DO", 2, PartSpin::TailRotor}, {"VRBH_LDR.3DO", 3, PartSpin::Fixed},
    {"VRBH_LDL.3DO", 4, PartSpin::Fixed}, {"VRBH_LDK.3DO", 5, PartSpin::Fixed},
    {"VRBH_MDR.3DO", 6, PartSpin::Fixed}, {"VRBH_MDL.3DO", 7, PartSpin::Fixed},
    {"VRBH_LDJ.3DO", 11, PartSpin::Fixed}, {"VRAH_GUN.3DO", 12, PartSpin::Fixed},
    {"VRBH_BOX.3DO", 12, PartSpin::Fixed}, {"VRAH_NOS.3DO", 17, PartSpin::Fixed},
};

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
    void SetUp() override {
        auto opened = ResourceArchive::open(VH_DEMO_ARCHIVE);
        ASSERT_TRUE(opened) << opened.error().message;
        archive_.emplace(std::move(*opened));
        const auto body = archive_->read_entry("VRBH_BOD.3DO");
        ASSERT_TRUE(body) << body.error().message;
        const auto table = static_cast<std::int64_t>(std::int32_t((*body)[84] | (*body)[85] << 8 | (*body)[86] << 16 | (*body)[87] << 24));
        for (const PartRow& row : kParts) {
            SCOPED_TRACE(row.entry);
            std::array<float, 3> offset{};
            if (row.point >= 0) {
                const auto at = static_cast<std::size_t>(table + 12 * row.point);
                ASSERT_LE(at + 12, body->size());
                std::int32_t raw[3];
                for (int i = 0; i < 3; ++i) {
                    const std::size_t b = at + 4 * static_cast<std::size_t>(i);
                    raw[i] = std::int32_t((*body)[b] | (*body)[b + 1] << 8 | (*body)[b + 2] << 16 | (*body)[b + 3] << 24);
                }
                offset = model_point(raw[0], raw[1], raw[2]);
            }
            const auto bytes = archive_->read_entry(row.entry);
            ASSERT_TRUE(bytes) << bytes.error().message;
            first_triangle_.push_back(model_.triangles.size());
            const auto loaded = load_model(model_, *archive_, *bytes, offset, row.spin);
            ASSERT_TRUE(loaded) << loaded.error().message;
        }
        first_triangle_.push_back(model_.triangles.size());
    }

    // Extent of one part (by its row) in place, rotors at angle 0.
    Extent extent(std::size_t row) const {
        Extent e;
        for (std::size_t t = first_triangle_[row]; t < first_triangle_[row + 1]; ++t) {
            const ModelTriangle& tri = model_.triangles[t];
            for (const ModelVertex& v : tri.vertices) e.add(v.x + tri.offset[0], v.y + tri.offset[1], v.z + tri.offset[2]);
        }
        return e;
    }
    Extent whole() const {
        Extent e;
        for (std::size_t row = 0; row < std::size(kParts); ++row) {
            const Extent p = extent(row);
            e.add(p.lo[0], p.lo[1], p.lo[2]);
            e.add(p.hi[0], p.hi[1], p.hi[2]);
        }
        return e;
    }

    std::optional<ResourceArchive> archive_;
    AircraftModel model_;
    std::vector<std::size_t> first_triangle_;
};

// About nine units from nose to tail, nose towards +z, resting on its skids
// two units below its origin, where the flight model holds it on the ground.
TEST_F(DemoHelicopterTest, IsAnAttackHelicopterOfTheRightSizeFacingForward) {
    const Extent all = whole();
    EXPECT_GE(all.hi[2] - all.lo[2], 8.0f);
    EXPECT_LE(all.hi[2] - all.lo[2], 10.0f);
    EXPECT_NEAR(all.lo[1], -2.0f, 0.1f);
    EXPECT_NEAR(all.lo[0], -all.hi[0], 0.05f) << "left and right alike";

    const Extent gun = extent(9), nose = extent(11), tail_rotor = extent(2);
    EXPECT_GT(gun.hi[2], 3.0f);
    EXPECT_GT(nose.hi[2], 3.0f);
    EXPECT_LT(tail_rotor.hi[2], -4.0f);
    EXPECT_GT(extent(3).lo[0], 0.0f) << "the right skid lies at +x";
    EXPECT_LT(extent(4).hi[0], 0.0f);
    EXPECT_GT(extent(6).lo[0], 0.0f) << "the right stub wing lies at +x";
    EXPECT_LT(extent(7).hi[0], 0.0f);
}

// The main rotor turns about the y axis through the origin, so its mast is
// there; the tail rotor turns about x through its own origin.
TEST_F(DemoHelicopterTest, RotorsTurnAboutTheirOwnAxes) {
    const Extent rotor = extent(1);
    EXPECT_NEAR(rotor.lo[0] + rotor.hi[0], 0.0f, 0.05f);
    EXPECT_NEAR(rotor.lo[2] + rotor.hi[2], 0.0f, 0.05f);
    float reach = 0.0f;
    for (std::size_t t = first_triangle_[1]; t < first_triangle_[2]; ++t) {
        for (const ModelVertex& v : model_.triangles[t].vertices) reach = std::max(reach, std::hypot(v.x, v.z));
    }
    EXPECT_GT(reach, 4.0f) << "blades reach well past the fuselage";
    // The blades clear the body under the rotor disc (all of it but the fin
    // and the mast they sit on).
    float top = -1e9f, blades = 1e9f;
    for (std::size_t t = first_triangle_[0]; t < first_triangle_[1]; ++t) {
        for (const ModelVertex& v : model_.triangles[t].vertices) {
            if (v.z > -4.0f && std::hypot(v.x, v.z) > 0.3f) top = std::max(top, v.y);
        }
    }
    for (std::size_t t = first_triangle_[1]; t < first_triangle_[2]; ++t) {
        for (const ModelVertex& v : model_.triangles[t].vertices) {
            if (std::hypot(v.x, v.z) > 0.3f) blades = std::min(blades, v.y);
        }
    }
    EXPECT_GT(blades, top);

    for (std::size_t t = first_triangle_[2]; t < first_triangle_[3]; ++t) {
        const ModelTriangle& tri = model_.triangles[t];
        EXPECT_EQ(tri.spin, PartSpin::TailRotor);
        for (const ModelVertex& v : tri.vertices) {
            EXPECT_LT(std::fabs(v.x), 0.1f);
            EXPECT_LT(std::hypot(v.y, v.z), 1.0f);
        }
    }
    // Beside the fin, clear of the tail boom.
    const Extent tail = extent(2);
    EXPECT_GT(tail.lo[0], 0.1f);
}

// Painted panels (PCX and LZP1 textures, one tone per facing), flat parts,
// and blades cut out of their quads by index-0 transparency.
TEST_F(DemoHelicopterTest, UsesTexturesFlatColoursAndTransparency) {
    std::set<std::string> texture_names;
    int flat = 0, cut_out = 0;
    for (const ModelMaterial& m : model_.materials) {
        flat += !m.texture.has_value();
        cut_out += m.transparent_zero && m.texture.has_value();
    }
    EXPECT_GT(flat, 5);
    EXPECT_GT(cut_out, 0);

    // The names the body's materials use, read back from its entry.
    const auto body = archive_->read_entry("VRBH_BOD.3DO").value();
    const std::int32_t start = body[68] | body[69] << 8, end = body[72] | body[73] << 8;
    for (std::int32_t at = start; at < end; at += 28) {
        std::string name(reinterpret_cast<const char*>(body.data()) + at, 12);
        name.resize(name.find('\0') == std::string::npos ? 12 : name.find('\0'));
        if (!name.empty()) texture_names.insert(name);
    }
    EXPECT_GE(texture_names.size(), 4u) << "body panels in several tones and the canopy";
    std::set<std::string> formats;
    for (const std::string& name : texture_names) {
        const auto bytes = archive_->read_entry(name).value();
        formats.insert(bytes[0] == 'L' ? "LZP1" : "PCX");
    }
    EXPECT_EQ(formats.size(), 2u);

    const auto blade = std::find_if(model_.materials.begin(), model_.materials.end(),
                                    [](const ModelMaterial& m) { return m.transparent_zero && m.texture; });
    ASSERT_NE(blade, model_.materials.end());
    const auto& pixels = blade->texture->pixels;
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0), 0);
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != 0; }), 0);
}

}  // namespace
}  // namespace vh
