#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "formats/archive.hpp"
#include "formats/lzp1.hpp"
#include "formats/model_3do.hpp"
#include "formats/model_3do_format.hpp"
#include "formats/pcx.hpp"

namespace vh {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The helicopter's twelve model entries, body first.
constexpr const char* kModelEntries[] = {
    "VRBH_BOD.3DO", "VRAH_BL1.3DO", "VRAH_RTR.3DO", "VRBH_LDR.3DO", "VRBH_LDL.3DO", "VRBH_LDK.3DO",
    "VRBH_MDR.3DO", "VRBH_MDL.3DO", "VRBH_LDJ.3DO", "VRAH_GUN.3DO", "VRBH_BOX.3DO", "VRAH_NOS.3DO",
};

std::uint32_t u32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// The texture names in a model's material records (the first 12 bytes of
// each, up to the first zero; empty for an untextured material).
std::vector<std::string> texture_names(const Bytes& model) {
    using namespace model_3do_format;
    std::vector<std::string> names;
    const std::size_t end = u32(model, kVerticesStart);
    for (std::size_t at = u32(model, kMaterialsStart); at + kMaterialSize <= end; at += kMaterialSize) {
        std::string name;
        for (std::size_t i = 0; i < 12 && model[at + i] != 0; ++i) name.push_back(static_cast<char>(model[at + i]));
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// Every entry a flight and the mission tools read is there and decodes
// with the reader the program uses for it: the terrain's two LZP1 layers,
// the twelve models, every texture their materials name, and the missions.
TEST(DemoArchiveTest, HoldsEveryEntryTheProgramReads) {
    auto archive = ResourceArchive::open(VH_DEMO_ARCHIVE);
    ASSERT_TRUE(archive) << archive.error().message;

    for (const char* name : {"C1M3_C.PCX", "C1M3_D.PCX"}) {
        const auto entry = archive->read_entry(name);
        ASSERT_TRUE(entry) << name << ": " << entry.error().message;
        const auto layer = decode_lzp1(*entry);
        EXPECT_TRUE(layer) << name << ": " << layer.error().message;
    }

    std::set<std::string> textures;
    for (const char* name : kModelEntries) {
        const auto entry = archive->read_entry(name);
        ASSERT_TRUE(entry) << name << ": " << entry.error().message;
        const auto sections = read_model_sections(*entry);
        ASSERT_TRUE(sections) << name << ": " << sections.error().message;
        EXPECT_GT(sections->faces, 0u) << name;
        for (const std::string& texture : texture_names(*entry)) textures.insert(texture);
    }
    // The painted panels, the canopy and the rotor blades.
    EXPECT_GE(textures.size(), 3u);
    std::set<bool> lzp1;
    for (const std::string& name : textures) {
        const auto entry = archive->read_entry(name);
        ASSERT_TRUE(entry) << name << ": " << entry.error().message;
        lzp1.insert(entry->size() >= 4 && std::string(entry->begin(), entry->begin() + 4) == "LZP1");
        const auto texture = decode_texture(*entry);
        EXPECT_TRUE(texture) << name << ": " << texture.error().message;
    }
    EXPECT_EQ(lzp1.size(), 2u) << "textures of both kinds, PCX and LZP1";

    std::vector<std::string> missions;
    for (int i = 1; i <= 16; ++i) missions.push_back((i < 10 ? "m0" : "m") + std::to_string(i) + ".mis");
    for (int i = 1; i <= 10; ++i) missions.push_back((i < 10 ? "mp0" : "mp") + std::to_string(i) + ".mis");
    const auto names = archive->mission_names();
    ASSERT_TRUE(names) << names.error().message;
    EXPECT_EQ(*names, missions);
    for (const std::string& name : missions) {
        const auto entry = archive->read_entry(name);
        EXPECT_TRUE(entry && !entry->empty()) << name;
    }
}

}  // namespace
}  // namespace vh
