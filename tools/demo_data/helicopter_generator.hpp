#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/indexed_image.hpp"
#include "demo_data/part_mesh.hpp"

namespace vh::demo {

// A texture entry of the helicopter and the format it is stored in.
struct PartTexture {
    std::string entry;
    IndexedImage image;
    bool lzp1 = false;  // LZP1 rather than PCX (the reader takes both)
};

// The demo helicopter: an attack helicopter about nine units long, nose
// towards +z, skids resting two units below its origin (where the flight
// model holds it when landed), main rotor mast on the y axis.
struct DemoHelicopter {
    // VRBH_BOD.3DO first, then the eleven attached parts.
    std::vector<PartMesh> parts;
    // The body's attachment table, in model units.
    std::vector<Vec3> attachments;
    std::vector<PartTexture> textures;
};

DemoHelicopter generate_helicopter();

}  // namespace vh::demo
