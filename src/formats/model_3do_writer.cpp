/*
 * Serialises a model held in memory into one 3DO1 entry. encode_3do works out each section's start
 * from the record counts, allocates the whole entry zeroed, then fills the header and the records
 * with one advancing position. Vertices arrive as raw integers, which Model3doVertex::from_model
 * can prepare, while attachment points are converted as they are written; both conversions go
 * through raw_3do_point.
 */
#include "formats/model_3do_writer.hpp"

#include <cmath>
#include <cstring>

#include "core/little_endian.hpp"
#include "core/numeric.hpp"
#include "core/verify.hpp"
#include "formats/model_3do.hpp"
#include "formats/model_3do_format.hpp"

namespace vh {
namespace {

using namespace model_3do_format;

void put_i32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t v) {
    le::store32(&out[at], static_cast<std::uint32_t>(v));
}

// The low 32 bits of an offset; a writer of broken models may ask for more.
void put_offset(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
    le::store32(&out[at], static_cast<std::uint32_t>(v));
}

// The integer nearest value / unit, computed in double so that it is the
// true nearest.
std::int32_t raw(float value, float unit) {
    return saturating_cast<std::int32_t>(std::round(static_cast<double>(value) / static_cast<double>(unit)));
}

// Texture coordinates are stored with 65535 = 1.0.
std::int32_t raw_coordinate(float value) {
    return saturating_cast<std::int32_t>(std::round(static_cast<double>(value) * 65535.0));
}

}  // namespace

Model3doVertex Model3doVertex::from_model(const ModelVertex& vertex) {
    const auto [a, b, c] = raw_3do_point({vertex.x, vertex.y, vertex.z});
    return {a, b, c, raw_coordinate(vertex.u), raw_coordinate(vertex.v)};
}

// Undoes model_point: b comes from z and c from y, and the negative unit flips the signs of a and
// b. An x of -1.0 gives a = -1.0 / -0.000004, which rounds to 250000.
std::array<std::int32_t, 3> raw_3do_point(const std::array<float, 3>& point) {
    return {raw(point[0], -kModelUnit), raw(point[2], -kModelUnit), raw(point[1], kModelUnit)};
}

std::vector<std::uint8_t> encode_3do(const Model3do& model) {
    const std::size_t materials = kHeaderSize;
    const std::size_t vertices = materials + kMaterialSize * model.materials.size();
    const std::size_t faces = vertices + kVertexSize * model.vertices.size();
    // With one material, three vertices and one face, the sections start at 92, 120 and 252, and
    // the table at 284.
    const std::size_t table = faces + kFaceSize * model.faces.size();
    const std::size_t end = table + kPointSize * model.attachments.size();
    VH_VERIFY(end <= 0x7FFFFFFF);  // offsets are signed 32-bit

    std::vector<std::uint8_t> out(end, 0);
    std::memcpy(out.data(), kMagic.data(), kMagic.size());
    put_offset(out, kMaterialsStart, materials);
    put_offset(out, kVerticesStart, vertices);
    put_offset(out, kFacesStart, faces);
    put_offset(out, kFacesEnd, table);
    put_offset(out, kAttachmentTable, table);

    // The loops below must keep the order of the offsets above, since `at` runs on from one
    // section into the next.
    std::size_t at = materials;
    for (const Model3doMaterial& m : model.materials) {
        VH_VERIFY(m.texture.size() <= 12);
        // A shorter name is ended by the zeros already there; a 12-byte name has no terminator,
        // and load_model stops at 12.
        std::memcpy(out.data() + at, m.texture.data(), m.texture.size());
        out[at + 15] = m.flags;
        out[at + 16] = static_cast<std::uint8_t>(m.colour >> 16);
        out[at + 17] = static_cast<std::uint8_t>(m.colour >> 8);
        out[at + 18] = static_cast<std::uint8_t>(m.colour);
        at += kMaterialSize;
    }
    for (const Model3doVertex& v : model.vertices) {
        put_i32(out, at, v.a);
        put_i32(out, at + 4, v.b);
        put_i32(out, at + 8, v.c);
        put_i32(out, at + 32, v.u);
        put_i32(out, at + 36, v.v);
        at += kVertexSize;
    }
    for (const Model3doFace& f : model.faces) {
        // References are stored as byte offsets within their section: vertex 3 becomes 132.
        put_offset(out, at + 4, std::uint64_t{f.material} * kMaterialSize);
        for (std::size_t i = 0; i < 3; ++i) put_offset(out, at + 8 + 4 * i, std::uint64_t{f.vertices[i]} * kVertexSize);
        at += kFaceSize;
    }
    for (const auto& point : model.attachments) {
        const auto [a, b, c] = raw_3do_point(point);
        put_i32(out, at, a);
        put_i32(out, at + 4, b);
        put_i32(out, at + 8, c);
        at += kPointSize;
    }
    return out;
}

}  // namespace vh
