#pragma once

#include <cstdint>

#include "formats/archive_writer.hpp"

namespace vh::test {

// An archive that holds everything a flight loads: a small hilly terrain
// (both LZP1 layers) and a helicopter of twelve simple parts with its
// attachment table, one part textured. Tests add or replace entries.
struct FlightArchive {
    std::uint32_t terrain_width = 256;
    std::uint32_t terrain_height = 256;

    // Adds the terrain layers and the twelve model entries and a texture.
    void add_to(ArchiveWriter& writer) const;
};

}  // namespace vh::test
