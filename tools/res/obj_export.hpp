#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/safe_write.hpp"
#include "formats/aircraft_model.hpp"

namespace vh::res {

inline constexpr const char* kObjFileName = "helicopter.obj";
inline constexpr const char* kMtlFileName = "helicopter.mtl";

// One texture file of the export: a material's texture, written once for
// every material that shares it.
struct ObjTexture {
    std::string file_name;  // "texture_01.png"
    const IndexedImage* image = nullptr;
    std::optional<std::uint8_t> transparent_index;  // index 0 when the rasterizer skips it
};

// The helicopter as a Wavefront OBJ scene: every triangle of the model as
// one face, each part moved to its attachment point, rotors at rest. The
// model's axes (x right, y up, z forward) are left-handed; z is negated and
// each face's winding reversed so that viewers see it unmirrored, nose
// towards -z. Texture rows run from the top, so v becomes 1 - v. All file
// names are fixed or numbered, never taken from the data.
struct ObjExport {
    std::string obj;
    std::string mtl;
    std::vector<ObjTexture> textures;  // refer to the model's images
};

ObjExport export_obj(const AircraftModel& model);

// Assembles the helicopter from the archive and writes the OBJ, its MTL and
// its PNG textures into `folder` (created when missing), printing each path
// written to `out`. Every file is written under `policy`, and every one is
// checked against it before the first is written.
Status write_obj(const std::string& archive_path, const std::string& folder, const WritePolicy& policy,
                 std::ostream& out);

}  // namespace vh::res
