// varnholt3-res obj: the assembled helicopter as OBJ, MTL and PNG textures.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/archive_writer.hpp"
#include "res_support.hpp"
#include "support/flight_archive.hpp"
#include "support/temp_dir.hpp"
#include "world/helicopter.hpp"

namespace vh::test {
namespace {

namespace fs = std::filesystem;

// The parts of an OBJ file that the tests compare. Face indices are kept as written, counting from
// 1, and positions and texture coordinates are indexed separately.
struct ObjScene {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> uvs;
    struct Face {
        std::string material;
        std::array<std::size_t, 3> v, vt;
    };
    std::vector<Face> faces;
};

// Reads lines by their first word and ignores the kinds it does not know. A usemtl line stays in
// force for the faces after it until the next one, so each face stores a copy of the current name.
ObjScene read_obj(const std::string& text) {
    ObjScene scene;
    std::istringstream lines(text);
    std::string line, material;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            std::array<float, 3> p{};
            words >> p[0] >> p[1] >> p[2];
            scene.positions.push_back(p);
        } else if (kind == "vt") {
            std::array<float, 2> t{};
            words >> t[0] >> t[1];
            scene.uvs.push_back(t);
        } else if (kind == "usemtl") {
            words >> material;
        } else if (kind == "f") {
            ObjScene::Face face{material, {}, {}};
            for (std::size_t i = 0; i < 3; ++i) {
                char slash = 0;
                // Reads one corner such as "5/7" as position 5 and texture coordinate 7. A corner
                // in another form leaves the stream failed or misaligned, which the checks after
                // the loop report.
                words >> face.v[i] >> slash >> face.vt[i];
            }
            EXPECT_TRUE(words) << line;
            std::string more;
            // Reading a fourth corner must fail, since the scene is compared triangle by triangle.
            EXPECT_FALSE(words >> more) << "not a triangle: " << line;
            scene.faces.push_back(face);
        }
    }
    return scene;
}

// newmtl name -> its lines' keys and values.
std::map<std::string, std::map<std::string, std::string>> read_mtl(const std::string& text) {
    std::map<std::string, std::map<std::string, std::string>> materials;
    std::istringstream lines(text);
    std::string line, current;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        // Splits at the first space, so "Kd 0.5 0.25 1" gives the key Kd and the value "0.5 0.25
        // 1". A line without a space holds no value and is skipped.
        if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
        const std::string key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "newmtl") {
            current = value;
            // The bare operator[] creates the entry, so a material with no further lines is still
            // found by name.
            materials[current];
        } else {
            materials[current][key] = value;
        }
    }
    return materials;
}

// Runs obj on `archive` into a fresh folder and checks the scene against
// the helicopter the program assembles from the same archive.
void check_export(const std::string& archive) {
    // The export gets a folder of its own, which lets the end of this function compare the whole
    // tree. Neither "out" nor "out/heli" exists beforehand, so the command has to create both.
    TempDir dir;
    const auto run = run_res({"obj", archive, "-o", "out/heli"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path out = dir.path() / "out" / "heli";
    const auto model = load_aircraft(archive);
    ASSERT_TRUE(model) << model.error();

    const ObjScene scene = read_obj(read_text((out / "helicopter.obj").string()));
    // Faces must come in the order of the model's triangles, as the loop below pairs them by
    // index.
    ASSERT_EQ(scene.faces.size(), model->triangles.size());
    const auto materials = read_mtl(read_text((out / "helicopter.mtl").string()));

    std::set<std::string> textures;
    for (std::size_t t = 0; t < model->triangles.size(); ++t) {
        const ModelTriangle& triangle = model->triangles[t];
        const ObjScene::Face& face = scene.faces[t];
        // Parts sit at their attachment points; z is mirrored and the
        // winding reversed with it.
        const std::size_t order[3] = {0, 2, 1};
        // Corner i of the face belongs to vertex order[i], so the second corner is compared with
        // the third vertex. Mirroring one axis turns a triangle's facing round, and the swap turns
        // it back.
        for (std::size_t i = 0; i < 3; ++i) {
            const ModelVertex& v = triangle.vertices[order[i]];
            // OBJ counts from 1, so index 1 is positions[0]. The bounds are ASSERTs because the
            // subscript below would otherwise read outside the vector.
            ASSERT_GE(face.v[i], 1u);
            ASSERT_LE(face.v[i], scene.positions.size());
            ASSERT_LE(face.vt[i], scene.uvs.size());
            const auto& p = scene.positions[face.v[i] - 1];
            // The small tolerance allows for coordinates that were written as decimal text and
            // read back.
            EXPECT_NEAR(p[0], v.x + triangle.offset[0], 2e-6) << t;
            EXPECT_NEAR(p[1], v.y + triangle.offset[1], 2e-6) << t;
            EXPECT_NEAR(p[2], -(v.z + triangle.offset[2]), 2e-6) << t;
            const auto& uv = scene.uvs[face.vt[i] - 1];
            EXPECT_NEAR(uv[0], v.u, 2e-6) << t;
            // OBJ measures the second texture coordinate from the bottom edge, so 0.25 in the
            // model must come out as 0.75.
            EXPECT_NEAR(uv[1], 1.0f - v.v, 2e-6) << t;
        }

        // Its material: the flat colour, or a texture that holds the
        // decoder's pixels and palette, with index 0 cut out where the
        // rasterizer skips it.
        const ModelMaterial& material = model->materials[triangle.material];
        ASSERT_TRUE(materials.contains(face.material)) << face.material;
        const auto& entry = materials.at(face.material);
        if (!material.texture) {
            std::istringstream kd(entry.at("Kd"));
            float r, g, b;
            kd >> r >> g >> b;
            // Kd holds fractions of 1, while the colour packs red, green and blue into bytes from
            // the top down. For 0x405060 red is 0x40 = 64, so r should be about 0.251.
            EXPECT_NEAR(r * 255, material.colour >> 16 & 0xFF, 1e-3);
            EXPECT_NEAR(g * 255, material.colour >> 8 & 0xFF, 1e-3);
            EXPECT_NEAR(b * 255, material.colour & 0xFF, 1e-3);
            EXPECT_FALSE(entry.contains("map_Kd"));
            continue;
        }
        const std::string file = entry.at("map_Kd");
        // Many triangles may share a texture. The set keeps each name once for the list of files
        // expected below.
        textures.insert(file);
        const StoredPng png = read_stored_png((out / file).string());
        // A palette image keeps the indices themselves, so the samples can be compared directly
        // with the decoded pixels.
        ASSERT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE) << file;
        EXPECT_EQ(png.width, material.texture->width);
        EXPECT_EQ(png.height, material.texture->height);
        EXPECT_TRUE(png.samples == material.texture->pixels) << file;
        // With both end iterators given, std::equal also fails when the palettes differ in length.
        EXPECT_TRUE(std::equal(png.palette.begin(), png.palette.end(), material.texture->palette.begin(),
                               material.texture->palette.end()))
            << file;
        // Either the material's flag or a first palette colour of 0x0000FF calls for the cut-out.
        // The PNG then has a single alpha value, 0 for index 0; PNG treats palette entries beyond
        // the alpha list as opaque.
        const bool cut_out = material.transparent_zero || material.texture->palette[0] == 0x0000FF;
        EXPECT_EQ(png.alpha, cut_out ? std::vector<std::uint8_t>{0} : std::vector<std::uint8_t>{}) << file;
        EXPECT_EQ(entry.contains("map_d"), cut_out) << file;
    }

    // Exactly these files, all inside the folder given.
    std::set<std::string> expected{"out", "out/heli", "out/heli/helicopter.obj", "out/heli/helicopter.mtl"};
    // The directory walk reports folders too, which is why "out" and "out/heli" are in the
    // expected set beside the files.
    for (const std::string& file : textures) expected.insert("out/heli/" + file);
    std::set<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        found.insert(fs::relative(e.path(), dir.path()).string());
    }
    EXPECT_EQ(found, expected);
}

TEST(ResObj, DemoHelicopterComesOutWhole) { check_export(VH_DEMO_ARCHIVE); }

TEST(ResObj, WriterBuiltHelicopterComesOutWhole) {
    // The archive lives here and the export goes to the folder made by check_export, so
    // RESOURCE.RES does not show up among the exported files.
    TempDir dir;
    ArchiveWriter w;
    FlightArchive{}.add_to(w);
    ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));
    check_export(dir.file("RESOURCE.RES"));
}

TEST(ResObj, AHelicopterThatDoesNotLoadIsAnError) {
    TempDir dir;
    ArchiveWriter w;
    // The entry holds the four-byte tag and nothing after it, so the model is refused even though
    // its tag is right.
    w.add("VRBH_BOD.3DO", "3DO1");
    ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));
    const auto run = run_res({"obj", "-o", "out"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Aircraft: expected a 3DO1 model\n");
    // A failed load must leave nothing behind, so the helicopter has to be loaded before the
    // output folder is created.
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

}  // namespace
}  // namespace vh::test
