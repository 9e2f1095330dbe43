/*
 * Turns a loaded aircraft model into OBJ and MTL text plus a list of textures, then saves them as
 * files. export_obj builds everything in memory and touches no disk; write_obj loads the model,
 * calls it, checks the target paths, creates the folder and saves. Materials and faces are tied
 * together by index: material_name gives the same name in the MTL and in the OBJ's usemtl lines,
 * so both must go through it.
 */
#include "res/obj_export.hpp"

#include <charconv>
#include <filesystem>
#include <ostream>
#include <span>
#include <system_error>

#include "core/safe_text.hpp"
#include "formats/png_writer.hpp"
#include "world/helicopter.hpp"

namespace vh::res {
namespace {

// Six decimals: well below a texel and a thousandth of a model unit, and
// every OBJ reader parses plain fixed-point numbers.
void append_number(std::string& out, float value) {
    char buffer[64];
    // The longest finite float in this form takes 47 characters (sign, 39 digits, point, six
    // decimals), so the buffer is large enough.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, error == std::errc{} ? end : buffer);
    out += ' ';
}

// Overwrites the space that append_number leaves behind, so at least one number must have been
// appended just before.
void end_line(std::string& out) { out.back() = '\n'; }

// What the rasterizer leaves out: texels of index 0 of a cut-out material
// or of a palette whose entry 0 is pure blue.
std::optional<std::uint8_t> transparent_index(const ModelMaterial& material) {
    // Reads the texture without testing for it, so call this only for a material that has one.
    if (material.transparent_zero || material.texture->palette[0] == 0x0000FF) return 0;
    return std::nullopt;
}

std::string material_name(std::size_t index) {
    std::string digits = std::to_string(index);
    // Pads to three digits: 7 gives "material_007", 1000 stays "material_1000". The size test
    // keeps the unsigned subtraction from wrapping.
    return "material_" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

std::string texture_name(std::size_t number) {
    std::string digits = std::to_string(number);
    return "texture_" + std::string(digits.size() < 2 ? 2 - digits.size() : 0, '0') + digits + ".png";
}

}  // namespace

// The returned textures point into `model`, which must outlive them.
ObjExport export_obj(const AircraftModel& model) {
    ObjExport result;

    // Materials and their textures, each distinct texture once.
    std::string& mtl = result.mtl;
    mtl = "# Materials of the helicopter\n";
    for (std::size_t m = 0; m < model.materials.size(); ++m) {
        const ModelMaterial& material = model.materials[m];
        mtl += "\nnewmtl " + material_name(m) + "\n";
        mtl += "Ka 0 0 0\nKs 0 0 0\nd 1\nillum 1\n";
        mtl += "Kd ";
        if (!material.texture) {
            // Colours are packed 0xRRGGBB: 0xFF8000 becomes "Kd 1.000000 0.501961 0.000000".
            append_number(mtl, static_cast<float>(material.colour >> 16 & 0xFF) / 255.0f);
            append_number(mtl, static_cast<float>(material.colour >> 8 & 0xFF) / 255.0f);
            append_number(mtl, static_cast<float>(material.colour & 0xFF) / 255.0f);
            end_line(mtl);
            continue;
        }
        mtl += "1 1 1\n";
        const auto transparent = transparent_index(material);
        const ObjTexture* texture = nullptr;
        for (const ObjTexture& t : result.textures) {
            // Comparing addresses first spares the full comparison when it is the same image.
            const bool same = t.image == &*material.texture || *t.image == *material.texture;
            // Transparency goes into the PNG itself, so equal images that differ in it need
            // separate files.
            if (same && t.transparent_index == transparent) texture = &t;
        }
        if (!texture) {
            result.textures.push_back({texture_name(result.textures.size() + 1), &*material.texture, transparent});
            // Valid only until the next push_back may move the elements; it is not kept beyond
            // this material.
            texture = &result.textures.back();
        }
        mtl += "map_Kd " + texture->file_name + "\n";
        if (transparent) mtl += "map_d " + texture->file_name + "\n";
    }

    // Three vertices and three texture coordinates per triangle, in model
    // order, so face i uses indices 3i+1 to 3i+3 of both.
    std::string& obj = result.obj;
    obj = "# The helicopter: " + std::to_string(model.triangles.size()) +
          " triangles, parts at their attachment points, rotors at rest\n";
    obj += "mtllib " + std::string(kMtlFileName) + "\no helicopter\n";
    for (const ModelTriangle& triangle : model.triangles) {
        for (const ModelVertex& v : triangle.vertices) {
            obj += "v ";
            append_number(obj, v.x + triangle.offset[0]);
            append_number(obj, v.y + triangle.offset[1]);
            // The offset is added before the sign changes: z 2 with offset 1 gives -3.
            append_number(obj, -(v.z + triangle.offset[2]));
            end_line(obj);
        }
    }
    for (const ModelTriangle& triangle : model.triangles) {
        for (const ModelVertex& v : triangle.vertices) {
            obj += "vt ";
            append_number(obj, v.u);
            append_number(obj, 1.0f - v.v);
            end_line(obj);
        }
    }
    // Empty at first, so the first triangle always names its material; after that a usemtl line
    // appears only where the material changes.
    std::optional<std::uint32_t> current;
    for (std::size_t t = 0; t < model.triangles.size(); ++t) {
        const ModelTriangle& triangle = model.triangles[t];
        if (current != triangle.material) {
            obj += "usemtl " + material_name(triangle.material) + "\n";
            current = triangle.material;
        }
        // OBJ indices start at 1: triangle t = 1 has 4, 5 and 6, and its face is written "f 4/4
        // 6/6 5/5".
        const std::string a = std::to_string(3 * t + 1), b = std::to_string(3 * t + 2), c = std::to_string(3 * t + 3);
        // Reversed with the mirrored z axis.
        obj += "f " + a + "/" + a + " " + c + "/" + c + " " + b + "/" + b + "\n";
    }
    return result;
}

Status write_obj(const std::string& archive_path, const std::string& folder, const WritePolicy& policy,
                 std::ostream& out) {
    // The export refers to the model's textures.
    const AircraftModel model = VH_TRY(load_aircraft(archive_path));
    const ObjExport files = export_obj(model);

    const std::filesystem::path dir(folder);
    const auto path_of = [&](const std::string& name) { return (dir / name).string(); };
    // Textures first, the OBJ last: a complete OBJ means a complete export.
    std::vector<std::string> paths;
    // Keeps the order of files.textures, so paths[i] belongs to textures[i] when saving.
    for (const ObjTexture& texture : files.textures) paths.push_back(path_of(texture.file_name));
    paths.push_back(path_of(kMtlFileName));
    paths.push_back(path_of(kObjFileName));
    // One file that may not be written stops the export before it begins.
    for (const std::string& path : paths) VH_TRY(check_writable(path, policy));

    std::error_code error;
    std::filesystem::create_directories(dir, error);
    // A folder that already exists sets no error, so only a real failure ends here.
    if (error) return std::unexpected(folder + ": " + error.message());

    const auto save = [&](const std::string& path, std::span<const std::uint8_t> bytes) -> Status {
        VH_TRY(write_file_safely(path, bytes, policy));
        // Printed only after the write succeeded, so after a failure the output lists just the
        // files saved before it.
        out << escape_text(path) << '\n';
        return {};
    };
    for (std::size_t i = 0; i < files.textures.size(); ++i) {
        const ObjTexture& texture = files.textures[i];
        // Encoded in full before saving, so an encoding error leaves this path untouched.
        const std::vector<std::uint8_t> png =
            VH_TRY_WITH(texture.transparent_index ? encode_png(*texture.image, *texture.transparent_index)
                                                  : encode_png(*texture.image),
                        prefixed(paths[i]));
        VH_TRY(save(paths[i], png));
    }
    const auto bytes_of = [](const std::string& text) {
        return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    // The last two paths are always the MTL and the OBJ, even with no textures.
    VH_TRY(save(paths[paths.size() - 2], bytes_of(files.mtl)));
    return save(paths.back(), bytes_of(files.obj));
}

}  // namespace vh::res
