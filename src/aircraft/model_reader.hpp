#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "aircraft/model.hpp"
#include "terrain/archive.hpp"
#include "terrain/load_error.hpp"

namespace vh {

// Appends one 3DO1 entry's materials and triangles to `model`, reading its
// textures from `archive`. Every triangle gets `offset` and `spin`.
LoadResult<void> load_model(AircraftModel& model, ResourceArchive& archive, std::span<const std::uint8_t> bytes,
                            const std::array<float, 3>& offset, PartSpin spin);

}  // namespace vh
