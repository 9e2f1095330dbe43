#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "formats/archive_writer.hpp"
#include "formats/lzp1_writer.hpp"
#include "formats/model_3do.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"
#include "support/aircraft_fixtures.hpp"
#include "support/largest_allocation.hpp"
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

// A part of one triangle and one material per texture name.
Model3do textured_part(const std::vector<std::string>& textures) {
    Model3do m = part(1);
    m.materials.clear();
    for (const std::string& name : textures) m.materials.push_back({.texture = name});
    return m;
}

// The body with its attachment table and one material per texture name.
Bytes textured_body(const std::vector<std::string>& textures) {
    Model3do m = textured_part(textures);
    m.attachments = body().attachments;
    return encode_3do(m);
}

// T0, T1, ...: texture entry names.
std::vector<std::string> texture_names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("T" + std::to_string(i));
    return names;
}

class HelicopterTest : public ::testing::Test {
protected:

    TextResult<AircraftModel> load(const std::function<void(ArchiveWriter&)>& extra = {}) {
        ArchiveWriter w;
        for (const auto& [name, bytes] : entries) w.add(name, bytes);
        if (extra) extra(w);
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

// Every part names its own entries for one stored 1024 x 1024 picture:
// the model decodes it once and every material holds that one copy.
TEST_F(HelicopterTest, ATextureEveryPartNamesIsDecodedOnce) {
    const Bytes picture = encode_lzp1(test::image(1024, 1024, Bytes(1024 * 1024, 5)));
    const std::vector<std::string> names = texture_names(70);
    entries["VRBH_BOD.3DO"] = textured_body({names.begin(), names.begin() + 59});
    for (std::size_t i = 0; i < std::size(kParts); ++i) entries[kParts[i].entry] = encode_3do(textured_part({names[59 + i]}));

    test::LargestAllocation allocation;
    auto model = load([&](ArchiveWriter& w) {
        w.add("T0", picture);
        for (std::size_t i = 1; i < names.size(); ++i) w.add_alias(names[i], "T0");
    });
    ASSERT_TRUE(model) << model.error();
    ASSERT_EQ(model->materials.size(), 70u);
    for (const ModelMaterial& m : model->materials) EXPECT_EQ(&*m.texture, &*model->materials[0].texture);
    // One decode (the picture and the decoder's buffer), not seventy.
    EXPECT_LT(allocation.total(), 8u << 20);
}

// The decoded textures of all twelve entries share one budget of 256 MiB,
// sixteen 4096 x 4096 pictures: the body's eight and a part's nine distinct
// ones pass it, and the part's ninth is refused by name before it is
// decoded, though the part alone would fit.
TEST_F(HelicopterTest, TexturesPastTheBudgetAreRefusedByName) {
    const Bytes picture = encode_lzp1(test::image(4096, 4096, Bytes(4096 * 4096, 9)));
    const std::vector<std::string> names = texture_names(17);
    entries["VRBH_BOD.3DO"] = textured_body({names.begin(), names.begin() + 8});
    entries["VRAH_BL1.3DO"] = encode_3do(textured_part({names.begin() + 8, names.end()}));
    auto model = load([&](ArchiveWriter& w) {
        for (const std::string& name : names) w.add(name, picture);  // the same bytes, stored 17 times
    });
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error(), "Aircraft: VRAH_BL1.3DO: T16: decoded textures would exceed 256 MiB");
}

TEST_F(HelicopterTest, MissingArchiveIsAnAircraftError) {
    auto model = load_aircraft(dir.file("NOWHERE.RES"));
    ASSERT_FALSE(model);
    EXPECT_TRUE(model.error().starts_with("Aircraft: ")) << model.error();
    EXPECT_GT(model.error().size(), 10u);
}

// A little-endian signed 32-bit value of `b` at byte `at`, read here
// independently of the loader.
std::int64_t raw32(const Bytes& b, std::int64_t at) {
    const auto i = static_cast<std::size_t>(at);
    return static_cast<std::int32_t>(std::uint32_t{b[i]} | std::uint32_t{b[i + 1]} << 8 |
                                     std::uint32_t{b[i + 2]} << 16 | std::uint32_t{b[i + 3]} << 24);
}

// What assembling around `body` must give, worked out from its bytes: the
// body's own error, or else every part's attachment point read from the
// record T + 12 * point (T the offset at byte 84), or the attachment error
// as soon as a record does not lie wholly inside the body.
struct Expected {
    std::string error{};
    std::size_t body_triangles = 0;
    std::vector<std::array<float, 3>> offsets{};  // one per part, in kParts order
};

Expected expected_for(const Bytes& body, ResourceArchive& archive) {
    AircraftModel alone;
    TextureTable textures(archive);
    if (auto loaded = load_model(alone, textures, body, {0, 0, 0}, PartSpin::Fixed); !loaded) {
        return {.error = "Aircraft: " + loaded.error().message};
    }
    Expected e{.body_triangles = alone.triangles.size()};
    const std::int64_t table = raw32(body, 84);
    for (const PartRow& row : kParts) {
        if (row.point < 0) {
            e.offsets.push_back({0, 0, 0});
            continue;
        }
        const std::int64_t record = table + 12 * row.point;
        if (table < 0 || record + 12 > static_cast<std::int64_t>(body.size())) {
            return {.error = "Aircraft: invalid 3DO attachment"};
        }
        e.offsets.push_back(model_point(static_cast<std::int32_t>(raw32(body, record)),
                                        static_cast<std::int32_t>(raw32(body, record + 4)),
                                        static_cast<std::int32_t>(raw32(body, record + 8))));
    }
    return e;
}

// Every table offset around the body and damaged bodies: each gives exactly
// the points stored inside the body, or the error the bytes call for, and
// never a point taken from beyond the body's last byte.
TEST_F(HelicopterTest, DamagedBodiesGiveThePointsTheyHoldOrAnError) {
    const Bytes good = encode_3do(body());
    const auto size = static_cast<std::int64_t>(good.size());
    std::vector<Bytes> bodies;
    // Every table offset from before the body to past its end, and the
    // extremes of a signed offset.
    for (std::int64_t table = -16; table <= size + 16; ++table) {
        bodies.push_back(good);
        test::put32(bodies.back(), 84, static_cast<std::uint32_t>(table));
    }
    for (const std::uint32_t table : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF4u}) {
        bodies.push_back(good);
        test::put32(bodies.back(), 84, table);
    }
    // Bodies cut short, with one header byte of the offsets changed.
    std::mt19937 random(5);
    for (int round = 0; round < 60; ++round) {
        Bytes b = good;
        b.resize(92 + random() % (good.size() - 91));
        b[64 + random() % 28] = static_cast<std::uint8_t>(random());
        bodies.push_back(b);
    }

    int assembled = 0, attachment_errors = 0, body_errors = 0;
    for (const Bytes& b : bodies) {
        entries["VRBH_BOD.3DO"] = b;
        const auto model = load();
        auto archive = ResourceArchive::open(dir.file("RESOURCE.RES"));
        ASSERT_TRUE(archive);
        const Expected want = expected_for(b, *archive);
        SCOPED_TRACE("body of " + std::to_string(b.size()) + " bytes, table at " + std::to_string(raw32(b, 84)));
        if (!want.error.empty()) {
            ASSERT_FALSE(model);
            EXPECT_EQ(model.error(), want.error);
            (want.error == "Aircraft: invalid 3DO attachment" ? attachment_errors : body_errors) += 1;
            continue;
        }
        ASSERT_TRUE(model) << model.error();
        ++assembled;
        ASSERT_EQ(model->triangles.size(), want.body_triangles + std::size(kParts));
        for (std::size_t i = 0; i < std::size(kParts); ++i) {
            EXPECT_EQ(model->triangles[want.body_triangles + i].offset, want.offsets[i]) << kParts[i].entry;
        }
    }
    // The cases reach all three outcomes.
    EXPECT_GT(assembled, 1);
    EXPECT_GT(attachment_errors, 10);
    EXPECT_GT(body_errors, 10);
}

}  // namespace
}  // namespace vh
