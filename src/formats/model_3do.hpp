#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/load_error.hpp"
#include "formats/aircraft_model.hpp"
#include "formats/texture_table.hpp"

namespace vh {

// Model units per raw 3DO1 coordinate (the float nearest 0.000004).
inline constexpr float kModelUnit = 0.000004f;

// Converts a raw point, lateral A, longitudinal B, vertical C, to model
// units (x, y, z): x = A * -k, y = C * k, z = B * -k. Vertices and the
// body's attachment points are converted alike.
std::array<float, 3> model_point(std::int32_t a, std::int32_t b, std::int32_t c);

// The number of records in each section of a 3DO1 entry.
struct ModelSections {
    std::uint64_t materials = 0;
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    bool operator==(const ModelSections&) const = default;
};

// Checks the header and the three sections as load_model does and counts
// their records, without reading textures or faces (for tools that list).
LoadResult<ModelSections> read_model_sections(std::span<const std::uint8_t> bytes);

// Appends one 3DO1 entry's materials and triangles to `model`, taking its
// textures from `textures` (shared by every entry of the model). Every
// triangle gets `offset` and `spin`.
LoadResult<void> load_model(AircraftModel& model, TextureTable& textures, std::span<const std::uint8_t> bytes,
                            const std::array<float, 3>& offset, PartSpin spin);

}  // namespace vh
