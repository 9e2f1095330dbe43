#pragma once

#include <cstdint>
#include <vector>

namespace vh::demo {

// The whole demo RESOURCE.RES: the terrain's two layers, the helicopter's
// models and textures, and the missions. The same bytes on every call.
std::vector<std::uint8_t> build_demo_archive();

}  // namespace vh::demo
