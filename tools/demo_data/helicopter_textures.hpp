#pragma once

#include <array>
#include <string>
#include <vector>

#include "demo_data/helicopter_generator.hpp"

namespace vh::demo {

// Entry names of the helicopter's textures. The body panels come in four
// tones (brightest first): one picture, four palettes.
inline const std::array<std::string, 4> kBodyTextures{"HBODY1.PCX", "HBODY2.PCX", "HBODY3.PCX", "HBODY4.PCX"};
inline const std::array<std::string, 4> kFinTextures{"HFIN1.PCX", "HFIN2.PCX", "HFIN3.PCX", "HFIN4.PCX"};
inline const std::string kGlassTexture = "HGLASS.PCX";  // stored as LZP1
inline const std::string kRotorTexture = "HROTOR.PCX";  // index 0 transparent

// Every texture the helicopter's materials name.
std::vector<PartTexture> helicopter_textures();

}  // namespace vh::demo
