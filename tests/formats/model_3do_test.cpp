/*
 * Checks the 3DO model reader with models built in memory. Tests fill a `Model3do`, turn it into
 * bytes with `encode_3do`, in some cases overwrite header words or references, and hand the result
 * to `load_model`, which appends materials and triangles to an `AircraftModel`. Textures are
 * looked up by name in a small archive written to a temporary folder. The error tests depend on
 * the reader's order: the material section is checked first, then textures are read, then the
 * vertex and face sections are checked.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "core/little_endian.hpp"
#include "formats/archive_writer.hpp"
#include "formats/model_3do.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"
#include "support/aircraft_fixtures.hpp"
#include "support/largest_allocation.hpp"
#include "support/printers.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

using test::Bytes;

// Section bounds are stored at these header bytes.
constexpr std::size_t kMaterialStart = 68, kVertexStart = 72, kFaceStart = 76, kFaceEnd = 80;

std::uint32_t u32_at(const Bytes& b, std::size_t at) { return le::load32(b.data() + at); }

// One archive with textures for the models under test.
class ModelReaderTest : public ::testing::Test {
protected:
    // Runs before the body of each test, which is skipped if the archive fails to open. `BAD.PCX`
    // is present but undecodable, which gives a different error from a name that is missing.
    void SetUp() override {
        ArchiveWriter w;
        w.add("SKIN.PCX", encode_pcx(skin));
        w.add("ABCDEFGH.PCX", encode_pcx(other));  // a name of all 12 bytes
        w.add("BAD.PCX", "not a picture");
        auto opened = ResourceArchive::open(dir.write("RESOURCE.RES", w.bytes()));
        ASSERT_TRUE(opened) << opened.error().message;
        archive.emplace(std::move(*opened));
    }

    LoadResult<void> load(const Bytes& bytes, std::array<float, 3> offset = {0, 0, 0},
                          PartSpin spin = PartSpin::Fixed) {
        // The table lives for this one call while `model` stays, so repeated calls in a test add
        // to the same model, and its textures must stay valid after the table is gone.
        TextureTable textures(*archive);
        return load_model(model, textures, bytes, offset, spin);
    }

    // A model with one flat material, three vertices and one face.
    static Model3do triangle_model() {
        Model3do m;
        m.materials = {{.colour = 0x102030}};
        m.vertices = {{.a = 250000}, {.b = -250000}, {.c = 500000, .u = 65535}};
        m.faces = {{0, {0, 1, 2}}};
        return m;
    }

    const IndexedImage skin = test::image(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    const IndexedImage other = test::image(1, 3, {9, 8, 7});
    // Declared before `archive`, so it is destroyed after it and the folder outlives the archive
    // opened from it.
    test::TempDir dir;
    std::optional<ResourceArchive> archive;
    AircraftModel model;
};

TEST_F(ModelReaderTest, ReadsMaterialsAndTriangles) {
    Model3do m;
    m.materials = {
        {.texture = "SKIN.PCX", .flags = 0x80, .colour = 0x112233},
        {.texture = "", .flags = 0x81, .colour = 0x000000},       // black stands for 0x343631
        {.texture = "ABCDEFGH.PCX", .flags = 0xC0, .colour = 0x000001},
    };
    m.vertices = {
        {.a = 1000000, .b = 2000000, .c = 3000000, .u = 65535, .v = 0},
        {.a = -1, .b = 0, .c = 7, .u = -65535, .v = 32768},
        {.a = 0, .b = 0, .c = 0, .u = 0, .v = 65535},
        {.a = 99, .b = 99, .c = 99},  // named by no face: ignored
    };
    m.faces = {{2, {0, 1, 2}}, {0, {2, 2, 0}}, {1, {1, 0, 2}}};
    // The offset and spin are not worked into the vertices: the triangles are expected to carry
    // them beside unshifted positions.
    ASSERT_TRUE(load(encode_3do(m), {1.5f, -2, 3}, PartSpin::TailRotor));

    ASSERT_EQ(model.materials.size(), 3u);
    // The last member follows the flags: 0x80 gives true, 0x81 and 0xC0 give false. Colour
    // 0x000001 is kept, unlike the 0 of the second material.
    EXPECT_EQ(model.materials[0], (ModelMaterial{skin, 0x112233, true}));
    EXPECT_EQ(model.materials[1], (ModelMaterial{std::nullopt, 0x343631, false}));
    EXPECT_EQ(model.materials[2], (ModelMaterial{other, 0x000001, false}));

    // One raw unit is 0.000004 model units. The positions come from a, c and b in that order, with
    // a and b negated: a = 1000000 gives -4, c = 3000000 gives 12 and b = 2000000 gives -8.
    // Texture coordinates are divided by 65535 and may be negative.
    const float k = 0.000004f;
    const ModelVertex v0{1.0f, 0.0f, -4.0f, 12.0f, -8.0f};
    const ModelVertex v1{-1.0f, 32768.0f / 65535.0f, -1.0f * -k, 7.0f * k, 0.0f * -k};
    const ModelVertex v2{0.0f, 1.0f, 0.0f * -k, 0.0f, 0.0f * -k};
    ASSERT_EQ(model.triangles.size(), 3u);
    const std::array<float, 3> offset{1.5f, -2, 3};
    EXPECT_EQ(model.triangles[0], (ModelTriangle{2, {v0, v1, v2}, offset, PartSpin::TailRotor}));
    EXPECT_EQ(model.triangles[1], (ModelTriangle{0, {v2, v2, v0}, offset, PartSpin::TailRotor}));
    EXPECT_EQ(model.triangles[2], (ModelTriangle{1, {v1, v0, v2}, offset, PartSpin::TailRotor}));
}

TEST_F(ModelReaderTest, SectionsCountTheirRecordsUnreferencedOnesIncluded) {
    Model3do m = triangle_model();
    m.vertices.push_back({.a = 99});  // named by no face
    m.faces.push_back({0, {2, 1, 0}});
    const Bytes bytes = encode_3do(m);
    EXPECT_EQ(read_model_sections(bytes).value(), (ModelSections{1, 4, 2}));
    EXPECT_EQ(read_model_sections(encode_3do({})).value(), (ModelSections{0, 0, 0}));

    Bytes bad = bytes;
    // Raises the low byte of the little-endian end bound, so the section is no longer a whole
    // number of 32-byte records.
    bad[kFaceEnd] += 1;  // half a face record
    EXPECT_EQ(read_model_sections(bad).error(), LoadError::invalid("invalid 3DO section"));
    EXPECT_EQ(read_model_sections(Bytes(bytes.begin(), bytes.begin() + 91)).error(),
              LoadError::invalid("expected a 3DO1 model"));
}

TEST_F(ModelReaderTest, LaterEntriesNumberTheirMaterialsAfterEarlierOnes) {
    ASSERT_TRUE(load(encode_3do(triangle_model())));
    Model3do second = triangle_model();
    second.materials = {{.colour = 0xAAAAAA}, {.colour = 0xBBBBBB}};
    // The first load added one material, so this entry's materials 0 and 1 become 1 and 2. Its
    // faces name 1 and then 0, which must read as 2 and then 1.
    second.faces = {{1, {0, 1, 2}}, {0, {0, 1, 2}}};
    ASSERT_TRUE(load(encode_3do(second), {0, 0, 0}, PartSpin::MainRotor));

    ASSERT_EQ(model.materials.size(), 3u);
    EXPECT_EQ(model.materials[1].colour, 0xAAAAAAu);
    ASSERT_EQ(model.triangles.size(), 3u);
    EXPECT_EQ(model.triangles[0].material, 0u);
    EXPECT_EQ(model.triangles[1].material, 2u);
    EXPECT_EQ(model.triangles[2].material, 1u);
    EXPECT_EQ(model.triangles[2].spin, PartSpin::MainRotor);
}

TEST_F(ModelReaderTest, SmallestModelAddsNothing) {
    // Without records the file is just its header, and empty sections are valid.
    Bytes empty = encode_3do({});
    ASSERT_EQ(empty.size(), 92u);
    ASSERT_TRUE(load(empty));
    EXPECT_TRUE(model.materials.empty());
    EXPECT_TRUE(model.triangles.empty());
}

TEST_F(ModelReaderTest, WriterConvertsModelUnitsToTheNearestRawValues) {
    const ModelVertex v{0.5f, -0.25f, -4.0f, 12.0f, -8.0f};
    // Reverses the reader's scaling: -4 / -0.000004 is 1000000 for a, and -0.25 * 65535 is
    // -16383.75, which goes to -16384 for v.
    const Model3doVertex raw = Model3doVertex::from_model(v);
    EXPECT_EQ(raw.a, 1000000);
    EXPECT_EQ(raw.b, 2000000);
    EXPECT_EQ(raw.c, 3000000);
    EXPECT_EQ(raw.u, 32768);  // 32767.5 rounds away from zero
    EXPECT_EQ(raw.v, -16384);
    EXPECT_EQ(raw_3do_point({0.001f, 0.002f, -0.003f}), (std::array<std::int32_t, 3>{-250, 750, 500}));

    Model3do m = triangle_model();
    m.vertices[0] = raw;
    ASSERT_TRUE(load(encode_3do(m)));
    // The positions come back exactly, but 0.5 returns as 32768 / 65535 because the rounding is
    // not undone.
    EXPECT_EQ(model.triangles[0].vertices[0], (ModelVertex{32768.0f / 65535.0f, -16384.0f / 65535.0f, -4, 12, -8}));
}

TEST_F(ModelReaderTest, BadModelsGiveTheirErrors) {
    const Bytes good = encode_3do(triangle_model());
    const std::size_t vertices = u32_at(good, kVertexStart);
    const std::size_t faces = u32_at(good, kFaceStart);
    const auto vertex_end_45 = static_cast<std::uint32_t>(vertices + 45);
    // Overwrites 32-bit words in a copy of the good model, or of `b` if given. A section ends
    // where the next one starts, so moving one bound changes two sections. The 45-byte vertex case
    // therefore sets face start and face end alike, which leaves the face section empty.
    auto with = [&](std::initializer_list<std::pair<std::size_t, std::uint32_t>> changes, Bytes b = {}) {
        if (b.empty()) b = good;
        for (auto [at, v] : changes) test::put32(b, at, v);
        return b;
    };
    Bytes short_entry(good.begin(), good.begin() + 91);
    Bytes padded = good;
    // The extra byte also keeps the 33-byte face section inside the file, so its length is what is
    // wrong with it.
    padded.resize(padded.size() + 1);  // room for a 45-byte vertex section
    const std::string kModel = "expected a 3DO1 model", kSection = "invalid 3DO section",
                      kMaterial = "invalid 3DO material reference", kVertex = "invalid 3DO vertex reference";
    const std::uint32_t minus = static_cast<std::uint32_t>(-44);
    // References are byte offsets into their section, held in a face record at +4 for the material
    // and at +8, +12 and +16 for the vertices. They must be multiples of 28 and 44: 28 names a
    // second material where there is one, 14 and 22 are half records, and 3 * 44 names a fourth
    // vertex of three.
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"91 bytes", short_entry, kModel},
        {"magic", with({{0, 0x324F4433}}), kModel},  // "3DO2"
        {"material section of 29 bytes", with({{kVertexStart, 92 + 29}}), kSection},
        {"material section reversed", with({{kMaterialStart, 93}, {kVertexStart, 92 - 28}}), kSection},
        {"negative material start", with({{kMaterialStart, static_cast<std::uint32_t>(-28)}}), kSection},
        {"vertex section of 45 bytes", with({{kFaceStart, vertex_end_45}, {kFaceEnd, vertex_end_45}}, padded), kSection},
        {"face section past the end", with({{kFaceEnd, static_cast<std::uint32_t>(good.size() + 32)}}), kSection},
        {"face section of 33 bytes", with({{kFaceEnd, static_cast<std::uint32_t>(faces + 33)}}, padded), kSection},
        {"material past this entry's", with({{faces + 4, 28}}), kMaterial},
        {"negative material", with({{faces + 4, static_cast<std::uint32_t>(-28)}}), kMaterial},
        {"material not a record", with({{faces + 4, 14}}), kMaterial},
        {"vertex -44", with({{faces + 8, minus}}), kVertex},
        {"vertex not a record", with({{faces + 12, 22}}), kVertex},
        {"vertex past the section", with({{faces + 16, 3 * 44}}), kVertex},
    };
    for (const auto& c : cases) {
        // A new model for each case keeps anything added before a failure out of the next one.
        AircraftModel fresh;
        TextureTable textures(*archive);
        auto loaded = load_model(fresh, textures, c.bytes, {0, 0, 0}, PartSpin::Fixed);
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_EQ(loaded.error(), LoadError::invalid(c.message)) << c.what;
    }
}

TEST_F(ModelReaderTest, TexturesAreReadBeforeVertexAndFaceSectionsAreChecked) {
    Model3do m = triangle_model();
    m.materials = {{.texture = "SKIN.PCX"}};
    Bytes b = encode_3do(m);
    b.push_back(0);
    const std::uint32_t vertices = u32_at(b, kVertexStart);
    // 45 bytes is one more than a vertex record, and the equal bounds leave no faces to complain
    // about.
    test::put32(b, kFaceStart, vertices + 45);
    test::put32(b, kFaceEnd, vertices + 45);
    EXPECT_EQ(load(b).error(), LoadError::invalid("invalid 3DO section"));
    // A failed load leaves behind what it had already added, so a caller who wants all or nothing
    // must discard the model.
    EXPECT_EQ(model.materials.size(), 1u);  // the texture was read first

    for (const char* name : {"MISSING.PCX", "BAD.PCX"}) {
        m.materials = {{.texture = name}};
        Bytes bad = encode_3do(m);
        // The material section is fine, the vertex section is not.
        bad.push_back(0);
        test::put32(bad, kFaceStart, u32_at(bad, kVertexStart) + 45);
        test::put32(bad, kFaceEnd, u32_at(bad, kVertexStart) + 45);
        // Both the texture and the vertex section are bad here, so the message shows which is
        // looked at first.
        const std::string expected = name == std::string("BAD.PCX") ? "expected an indexed PCX texture"
                                                                   : "MISSING.PCX is missing from the archive";
        EXPECT_EQ(load(bad).error().message, expected);
    }

    // A bad material section is reported before any texture is read.
    Bytes no_texture_read = encode_3do(m);
    // `m` still names BAD.PCX from the last round of the loop, so reading textures first would
    // give the PCX error instead.
    test::put32(no_texture_read, kVertexStart, 92 + 29);
    EXPECT_EQ(load(no_texture_read).error(), LoadError::invalid("invalid 3DO section"));
}

// Any bytes load or fail with one of the reader's errors or a texture error.
TEST(ModelReaderMemory, ATextureNamedByManyMaterialsIsHeldOnce) {
    // 64 materials name one 128 x 128 texture, in three spellings of its
    // name: the model holds 16 KiB of texels once, not 64 times.
    IndexedImage large = test::image(128, 128, Bytes(128 * 128, 3));
    ArchiveWriter w;
    w.add("LARGE.PCX", encode_pcx(large));
    test::TempDir dir;
    auto archive = ResourceArchive::open(dir.write("RESOURCE.RES", w.bytes()));
    ASSERT_TRUE(archive) << archive.error().message;
    Model3do m;
    const char* spellings[] = {"LARGE.PCX", "large.pcx", "Large.Pcx"};
    for (int i = 0; i < 64; ++i) m.materials.push_back({.texture = spellings[i % 3], .colour = 0x010203});
    m.vertices = {{.a = 1}, {.b = 1}, {.c = 1}};
    m.faces = {{63, {0, 1, 2}}};
    const Bytes bytes = encode_3do(m);

    AircraftModel model;
    TextureTable textures(*archive);
    // Created once the table and the encoded bytes exist, so that only the load falls under it.
    // The total is bounded, not the largest block, because 64 separate copies of 16 KiB would each
    // look small; together they would take 1 MiB against the 256 KiB allowed.
    test::LargestAllocation allocation;
    ASSERT_TRUE(load_model(model, textures, bytes, {0, 0, 0}, PartSpin::Fixed));
    EXPECT_LT(allocation.total(), 256u * 1024u);
    ASSERT_EQ(model.materials.size(), 64u);
    for (const ModelMaterial& material : model.materials) EXPECT_EQ(material, (ModelMaterial{large, 0x010203, false}));
}

TEST_F(ModelReaderTest, DamagedModelsNeverReadOutOfBounds) {
    Model3do m;
    // No face uses the third material, yet its texture is looked up too, so its missing name is
    // among the accepted messages.
    m.materials = {{.texture = "SKIN.PCX"}, {.colour = 5}, {.texture = "MISSING.PCX"}};
    for (int i = 0; i < 6; ++i) m.vertices.push_back({i * 1000, -i * 3000, i * 7, i * 9000, -i});
    for (std::uint32_t i = 0; i < 6; ++i) m.faces.push_back({i % 2, {i, (i + 1) % 6, (i + 3) % 6}});
    const Bytes good = encode_3do(m);
    const std::set<std::string> messages = {"expected a 3DO1 model", "invalid 3DO section",
                                            "invalid 3DO material reference", "invalid 3DO vertex reference",
                                            "MISSING.PCX is missing from the archive"};
    // The fixed seed repeats the same inputs on each run.
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = good;
        if (round % 4 == 0) b.resize(random() % (good.size() + 1));
        const int flips = 1 + static_cast<int>(random() % 6);
        // The test for empty bytes must come before `random() % b.size()`, which would divide by
        // zero after a cut to length 0.
        for (int i = 0; i < flips && !b.empty(); ++i) {
            // Aim most changes at the header and the references.
            const std::size_t at = random() % 2 ? 64 + random() % 28 : random() % b.size();
            // About half of the picks fall in bytes 64 to 91, which hold the section bounds. In a
            // shortened copy these can lie past the end.
            if (at < b.size()) b[at] = static_cast<std::uint8_t>(random());
        }
        AircraftModel fresh;
        TextureTable textures(*archive);
        auto loaded = load_model(fresh, textures, b, {0, 0, 0}, PartSpin::Fixed);
        if (!loaded && !messages.contains(loaded.error().message)) {
            // A changed texture name is looked up as it reads.
            EXPECT_TRUE(loaded.error().message.ends_with(" is missing from the archive")) << loaded.error().message;
        }
        // Checked after failed loads as well: whatever triangles are present must refer to
        // materials the model has.
        for (const ModelTriangle& t : fresh.triangles) EXPECT_LT(t.material, fresh.materials.size());
    }
}

}  // namespace
}  // namespace vh
