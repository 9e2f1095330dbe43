#include "formats/model_3do.hpp"

#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "core/little_endian.hpp"
#include "core/magic.hpp"
#include "core/result.hpp"
#include "formats/model_3do_format.hpp"

namespace vh {
namespace {

using namespace model_3do_format;

// A stored signed offset, seen as unsigned: a negative value becomes huge
// and so never passes a bound check.
std::uint64_t offset_at(std::span<const std::uint8_t> b, std::uint64_t at) {
    return static_cast<std::uint64_t>(std::int64_t{le::load_i32(b, at)});
}

struct Section {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool valid = false;
    std::uint64_t size() const { return end - start; }
};

Section section(std::span<const std::uint8_t> bytes, std::size_t start_at, std::uint64_t record) {
    Section s{offset_at(bytes, start_at), offset_at(bytes, start_at + 4)};
    s.valid = s.start <= s.end && s.end <= bytes.size() && s.size() % record == 0;
    return s;
}

LoadError bad_section() { return LoadError::invalid("invalid 3DO section"); }

// The header's three sections; each is checked where its contents are needed.
struct Layout {
    Section materials, vertices, faces;
};

LoadResult<Layout> read_layout(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize || !has_magic(bytes, kMagic))
        return std::unexpected(LoadError::invalid("expected a 3DO1 model"));
    return Layout{section(bytes, kMaterialsStart, kMaterialSize), section(bytes, kVerticesStart, kVertexSize),
                  section(bytes, kFacesStart, kFaceSize)};
}

ModelMaterial read_material(const std::uint8_t* record) {
    ModelMaterial m;
    const std::uint32_t r = record[16], g = record[17], b = record[18];
    m.colour = (r | g | b) == 0 ? 0x343631 : r << 16 | g << 8 | b;
    m.transparent_zero = record[15] == 0x80;
    return m;
}

}  // namespace

std::array<float, 3> model_point(std::int32_t a, std::int32_t b, std::int32_t c) {
    return {static_cast<float>(a) * -kModelUnit, static_cast<float>(c) * kModelUnit,
            static_cast<float>(b) * -kModelUnit};
}

LoadResult<ModelSections> read_model_sections(std::span<const std::uint8_t> bytes) {
    const auto [materials, vertices, faces] = VH_TRY(read_layout(bytes));
    if (!materials.valid || !vertices.valid || !faces.valid) return std::unexpected(bad_section());
    return ModelSections{materials.size() / kMaterialSize, vertices.size() / kVertexSize, faces.size() / kFaceSize};
}

LoadResult<void> load_model(AircraftModel& model, TextureTable& textures, std::span<const std::uint8_t> bytes,
                            const std::array<float, 3>& offset, PartSpin spin) {
    const auto [materials, vertices, faces] = VH_TRY(read_layout(bytes));
    if (!materials.valid) return std::unexpected(bad_section());

    const std::uint64_t base = model.materials.size();
    // Each name is looked up once, however many materials of the entry name
    // it and in whatever letter case (the archive finds names regardless of
    // ASCII case), and all of them in one walk of the archive's directory;
    // the table decodes each stored block once for the model. A failure is
    // that of the first material whose texture fails, as if each were
    // looked up in turn.
    std::map<std::string, std::size_t> named;  // folded name -> index into `names`
    std::vector<std::string_view> names;
    constexpr std::size_t kNoTexture = ~std::size_t{0};
    std::vector<std::size_t> texture_at;  // for each material, an index into `names` or kNoTexture
    for (std::uint64_t at = materials.start; at < materials.end; at += kMaterialSize) {
        const auto name = reinterpret_cast<const char*>(bytes.data() + at);
        const std::string_view texture_name(name, ::strnlen(name, 12));
        if (texture_name.empty()) {
            texture_at.push_back(kNoTexture);
            continue;
        }
        const auto [known, added] = named.try_emplace(ascii_lower(texture_name), names.size());
        if (added) names.push_back(texture_name);
        texture_at.push_back(known->second);
    }
    const std::vector<SharedTexture> found = VH_TRY(textures.textures(names));
    for (std::uint64_t at = materials.start, i = 0; at < materials.end; at += kMaterialSize, ++i) {
        ModelMaterial material = read_material(bytes.data() + at);
        if (texture_at[i] != kNoTexture) material.texture = found[texture_at[i]];
        model.materials.push_back(std::move(material));
    }
    // Section errors of the vertices and faces come after texture errors.
    if (!vertices.valid || !faces.valid) return std::unexpected(bad_section());

    for (std::uint64_t at = faces.start; at < faces.end; at += kFaceSize) {
        const std::int64_t m = le::load_i32(bytes, at + 4);
        if (m < 0 || m % std::int64_t{kMaterialSize} != 0 ||
            base + static_cast<std::uint64_t>(m) / kMaterialSize >= model.materials.size()) {
            return std::unexpected(LoadError::invalid("invalid 3DO material reference"));
        }
        ModelTriangle triangle;
        triangle.material = static_cast<std::uint32_t>(base + static_cast<std::uint64_t>(m) / kMaterialSize);
        triangle.offset = offset;
        triangle.spin = spin;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint64_t o = offset_at(bytes, at + 8 + 4 * i);
            if (o % kVertexSize != 0 || vertices.size() < kVertexSize || o > vertices.size() - kVertexSize) {
                return std::unexpected(LoadError::invalid("invalid 3DO vertex reference"));
            }
            const std::uint64_t record = vertices.start + o;
            const auto [x, y, z] =
                model_point(le::load_i32(bytes, record), le::load_i32(bytes, record + 4), le::load_i32(bytes, record + 8));
            const float u = static_cast<float>(le::load_i32(bytes, record + 32)) / 65535.0f;
            const float v = static_cast<float>(le::load_i32(bytes, record + 36)) / 65535.0f;
            triangle.vertices[i] = {u, v, x, y, z};
        }
        model.triangles.push_back(triangle);
    }
    return {};
}

}  // namespace vh
