#include "demo_data/demo_archive.hpp"

#include "demo_data/missions.hpp"
#include "demo_data/terrain_generator.hpp"
#include "terrain/archive_writer.hpp"
#include "terrain/lzp1_writer.hpp"

namespace vh::demo {

std::vector<std::uint8_t> build_demo_archive() {
    ArchiveWriter archive;
    {
        // Both layers are LZP1 images despite their names.
        const DemoTerrain terrain = generate_terrain();
        archive.add("C1M3_C.PCX", encode_lzp1(terrain.colour));
        archive.add("C1M3_D.PCX", encode_lzp1(terrain.height));
    }
    for (const MissionFile& mission : demo_missions()) archive.add(mission.name, mission.text);
    return archive.bytes();
}

}  // namespace vh::demo
