#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "demo_data/demo_archive.hpp"
#include "formats/archive.hpp"

namespace vh {
namespace {

std::vector<std::uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The builder run by the build and the builder run here write the same
// bytes: nothing depends on the time, the machine's state or the order of
// a hash table.
TEST(DemoArchiveTest, IsTheSameByteForByteOnEveryBuild) {
    const auto built = read_file(VH_DEMO_ARCHIVE);
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(demo::build_demo_archive() == built);
}

TEST(DemoArchiveTest, HoldsEveryEntryTheProgramReads) {
    auto archive = ResourceArchive::open(VH_DEMO_ARCHIVE);
    ASSERT_TRUE(archive) << archive.error().message;
    for (const char* name : {"C1M3_C.PCX", "C1M3_D.PCX"}) {
        const auto entry = archive->read_entry(name);
        EXPECT_TRUE(entry) << name << ": " << entry.error().message;
    }
}

}  // namespace
}  // namespace vh
