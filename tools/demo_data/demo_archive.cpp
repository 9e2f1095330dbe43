/*
 * Assembles the demo archive in memory from generated data: the two terrain layers, then the
 * helicopter's parts and textures, then the missions. The helpers turn generator output into the
 * file formats' structures and add the encoded results under their entry names.
 */
#include "demo_data/demo_archive.hpp"

#include "demo_data/helicopter_generator.hpp"
#include "demo_data/missions.hpp"
#include "demo_data/terrain_generator.hpp"
#include "formats/archive_writer.hpp"
#include "formats/lzp1_writer.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"

namespace vh::demo {
namespace {

// A part as a 3DO1 entry: every triangle gets its own three vertices.
Model3do to_3do(const PartMesh& part, const std::vector<Vec3>& attachments) {
    Model3do model;
    // Materials keep their order, so a triangle's material index stays valid in the new model.
    for (const PartMaterial& m : part.materials) {
        model.materials.push_back({m.texture, static_cast<std::uint8_t>(m.transparent_zero ? 0x80 : 0), m.colour});
    }
    for (const PartTriangle& t : part.triangles) {
        Model3doFace face;
        face.material = t.material;
        for (std::size_t i = 0; i < 3; ++i) {
            const PartVertex& v = t.vertices[i];
            // Taken before the push, so it is the index the vertex is about to get: the second
            // triangle's corners become 3, 4 and 5.
            face.vertices[i] = static_cast<std::uint32_t>(model.vertices.size());
            model.vertices.push_back(Model3doVertex::from_model({v.u, v.v, v.position.x, v.position.y, v.position.z}));
        }
        model.faces.push_back(face);
    }
    for (const Vec3& p : attachments) model.attachments.push_back({p.x, p.y, p.z});
    return model;
}

void add_helicopter(ArchiveWriter& archive) {
    const DemoHelicopter helicopter = generate_helicopter();
    for (std::size_t i = 0; i < helicopter.parts.size(); ++i) {
        // Only the body carries the attachment table.
        const PartMesh& part = helicopter.parts[i];
        // Part 0 is the body because generate_helicopter() pushes it first; reordering there would
        // hand the table to another part.
        archive.add(part.entry, encode_3do(to_3do(part, i == 0 ? helicopter.attachments : std::vector<Vec3>{})));
    }
    for (const PartTexture& texture : helicopter.textures) {
        // The texture's own flag picks the encoding, not its entry name.
        archive.add(texture.entry, texture.lzp1 ? encode_lzp1(texture.image) : encode_pcx(texture.image));
    }
}

}  // namespace

std::vector<std::uint8_t> build_demo_archive() {
    ArchiveWriter archive;
    {
        // Both layers are LZP1 images despite their names.
        const DemoTerrain terrain = generate_terrain();
        archive.add("C1M3_C.PCX", encode_lzp1(terrain.colour));
        archive.add("C1M3_D.PCX", encode_lzp1(terrain.height));
    }
    add_helicopter(archive);
    for (const MissionFile& mission : demo_missions()) archive.add(mission.name, mission.text);
    return archive.bytes();
}

}  // namespace vh::demo
