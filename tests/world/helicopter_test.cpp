#include <gtest/gtest.h>

#include <map>
#include <random>

#include "formats/archive_writer.hpp"
#include "formats/model_3do.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"
#include "support/aircraft_fixtures.hpp"
#include "support/temp_dir.hpp"
#include "world/helicopter.hpp"

namespace vh {
namespace {

using test::Bytes;

struct PartRow {
    const char* entry;
    int point;  // -1: no attachment point
    PartSpin spin;
};

const PartRow kParts[] = {
    {"VRAH_BL1.3DO", -1, PartSpin::MainRotor}, {"VRAH_RTR.3DO", 2, PartSpin::TailRotor},
    {"VRBH_LDR.3DO", 3, PartSpin::Fixed},      {"VRBH_LDL.3DO", 4, PartSpin::Fixed},
    {"VRBH_LDK.3DO", 5, PartSpin::Fixed},      {"VRBH_MDR.3DO", 6, PartSpin::Fixed},
    {"VRBH_MDL.3DO", 7, PartSpin::Fixed},      {"VRBH_LDJ.3DO", 11, PartSpin::Fixed},
    {"VRAH_GUN.3DO", 12, PartSpin::Fixed},     {"VRBH_BOX.3DO", 12, PartSpin::Fixed},
    {"VRAH_NOS.3DO", 17, PartSpin::Fixed},
};

// Attachment point i of the test body, in model units.
std::array<float, 3> point(int i) {
    return model_point(1000 * i, -2000 * i - 7, 500 * i + 3);
}

// A part whose single triangle has the flat colour `colour`.
Model3do part(std::uint32_t colour) {
    Model3do m;
    m.materials = {{.colour = colour}};
    m.vertices = {{.a = 1}, {.b = 2}, {.c = 3}};
    m.faces = {{0, {0, 1, 2}}};
    return m;
}

Model3do body(int points = 18) {
    Model3do m = part(0xB0D);
    for (int i = 0; i < points; ++i) m.attachments.push_back(point(i));
    return m;
}

// The twelve entries of a helicopter whose part n has the colour n.
std::map<std::string, Bytes> helicopter_entries() {
    std::map<std::string, Bytes> entries;
    entries["VRBH_BOD.3DO"] = encode_3do(body());
    std::uint32_t colour = 1;
    for (const PartRow& row : kParts) entries[row.entry] = encode_3do(part(colour++));
    return entries;
}

class HelicopterTest : public ::testing::Test {
protected:

    TextResult<AircraftModel> load() {
        ArchiveWriter w;
        for (const auto& [name, bytes] : entries) w.add(name, bytes);
        w.add("SKIN.PCX", encode_pcx(test::image(2, 2, {0, 1, 2, 3})));
        return load_aircraft(dir.write("RESOURCE.RES", w.bytes()));
    }

    std::map<std::string, Bytes> entries = helicopter_entries();
    test::TempDir dir;
};

TEST_F(HelicopterTest, AssemblesTheBodyAndElevenParts) {
    auto model = load();
    ASSERT_TRUE(model) << model.error();
    ASSERT_EQ(model->triangles.size(), 12u);
    ASSERT_EQ(model->materials.size(), 12u);
    EXPECT_EQ(model->materials[0].colour, 0xB0Du);
    EXPECT_EQ(model->triangles[0].offset, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(model->triangles[0].spin, PartSpin::Fixed);
    for (std::size_t i = 0; i < std::size(kParts); ++i) {
        const ModelTriangle& t = model->triangles[i + 1];
        SCOPED_TRACE(kParts[i].entry);
        EXPECT_EQ(t.material, i + 1);
        EXPECT_EQ(model->materials[t.material].colour, i + 1);
        const auto offset = kParts[i].point < 0 ? std::array<float, 3>{0, 0, 0} : point(kParts[i].point);
        EXPECT_EQ(t.offset, offset);
        EXPECT_EQ(t.spin, kParts[i].spin);
    }
}

TEST_F(HelicopterTest, AttachmentPointsMayEndAtTheBodysEnd) {
    entries["VRBH_BOD.3DO"] = encode_3do(body(18));  // point 17 is the last 12 bytes
    EXPECT_TRUE(load());
    entries["VRBH_BOD.3DO"] = encode_3do(body(17));
    EXPECT_EQ(load().error(), "Aircraft: invalid 3DO attachment");
}

TEST_F(HelicopterTest, FailuresNameTheirPart) {
    auto with_table_at = [](std::uint32_t table) {
        Bytes b = encode_3do(body());
        test::put32(b, 84, table);
        return b;
    };
    Model3do textured = part(1);
    textured.materials[0].texture = "NONE.PCX";
    Bytes bad_section = encode_3do(part(1));
    test::put32(bad_section, 80, 1000);
    struct Case {
        const char* what;
        std::map<std::string, Bytes> changes;
        std::vector<std::string> removed;
        std::string message;
    } cases[] = {
        {"missing body", {}, {"VRBH_BOD.3DO"}, "Aircraft: VRBH_BOD.3DO is missing from the archive"},
        {"bad body", {{"VRBH_BOD.3DO", Bytes(91, 0)}}, {}, "Aircraft: expected a 3DO1 model"},
        {"missing part", {}, {"VRBH_LDR.3DO"}, "Aircraft: VRBH_LDR.3DO is missing from the archive"},
        {"bad part", {{"VRAH_RTR.3DO", bad_section}}, {}, "Aircraft: VRAH_RTR.3DO: invalid 3DO section"},
        {"part texture missing", {{"VRAH_GUN.3DO", encode_3do(textured)}}, {},
         "Aircraft: VRAH_GUN.3DO: NONE.PCX is missing from the archive"},
        {"attachment past the body", {{"VRBH_BOD.3DO", encode_3do(body(12))}}, {}, "Aircraft: invalid 3DO attachment"},
        {"negative table", {{"VRBH_BOD.3DO", with_table_at(0xFFFFFFF4)}}, {}, "Aircraft: invalid 3DO attachment"},
        {"table far out", {{"VRBH_BOD.3DO", with_table_at(0x7FFFFFFF)}}, {}, "Aircraft: invalid 3DO attachment"},
        // The point is checked before the part is read.
        {"attachment before the part", {{"VRBH_BOD.3DO", encode_3do(body(2))}}, {"VRAH_RTR.3DO"},
         "Aircraft: invalid 3DO attachment"},
    };
    for (const auto& c : cases) {
        entries = helicopter_entries();
        for (const auto& [name, bytes] : c.changes) entries[name] = bytes;
        for (const auto& name : c.removed) entries.erase(name);
        auto model = load();
        ASSERT_FALSE(model) << c.what;
        EXPECT_EQ(model.error(), c.message) << c.what;
    }
}

TEST_F(HelicopterTest, MissingArchiveIsAnAircraftError) {
    auto model = load_aircraft(dir.file("NOWHERE.RES"));
    ASSERT_FALSE(model);
    EXPECT_TRUE(model.error().starts_with("Aircraft: ")) << model.error();
    EXPECT_GT(model.error().size(), 10u);
}

// Any attachment table offset and any damaged body give the assembled
// helicopter or one of the errors, without reading outside the body.
TEST_F(HelicopterTest, DamagedBodiesNeverReadOutOfBounds) {
    const Bytes good = encode_3do(body());
    std::mt19937 random(5);
    for (int round = 0; round < 100; ++round) {
        Bytes b = good;
        if (round % 2 == 0) {
            test::put32(b, 84, static_cast<std::uint32_t>(random() % (good.size() + 40)) - 20);
        } else {
            b.resize(92 + random() % (good.size() - 91));
            b[64 + random() % 28] = static_cast<std::uint8_t>(random());
        }
        entries["VRBH_BOD.3DO"] = b;
        auto model = load();
        if (!model) {
            EXPECT_TRUE(model.error().starts_with("Aircraft: ")) << model.error();
        }
    }
}

}  // namespace
}  // namespace vh
