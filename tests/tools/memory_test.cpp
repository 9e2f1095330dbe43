// The programs under a memory limit: an archive that names one large
// texture many times stays small, and running out of memory ends every
// program with one line and status 1, not with an abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/little_endian.hpp"
#include "formats/archive_writer.hpp"
#include "formats/lzp1_writer.hpp"
#include "formats/model_3do_writer.hpp"
#include "res_support.hpp"
#include "support/flight_archive.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;
using test::run_with_memory_limit;

// 70 materials of the body name 70 entries that all point at one stored
// 2048 x 2048 picture (4 MiB decoded, 16 KiB stored): decoded per name it
// would take 280 MiB.
void write_many_names_archive(const test::TempDir& dir) {
    IndexedImage picture;
    picture.width = picture.height = 2048;
    picture.pixels.assign(std::size_t{2048} * 2048, 0);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i / 4096);

    Model3do body;
    for (int i = 0; i < 70; ++i) body.materials.push_back({.texture = "T" + std::to_string(i)});
    body.vertices = {{.a = 100000}, {.b = 100000}, {.c = 100000, .u = 65535}};
    body.faces = {{69, {0, 1, 2}}};
    for (int i = 0; i < 18; ++i) body.attachments.push_back({0.1f * static_cast<float>(i), 0.5f, 0});

    ArchiveWriter w;
    w.add("VRBH_BOD.3DO", encode_3do(body));  // before the flight archive's own body, so it wins
    w.add("T0", encode_lzp1(picture));
    for (int i = 1; i < 70; ++i) w.add_alias("T" + std::to_string(i), "T0");
    test::FlightArchive{}.add_to(w);
    dir.write("RESOURCE.RES", w.bytes());
}

TEST(MemoryLimit, ManyNamesForOneTextureStaySmall) {
    if (!test::kMemoryLimitsWork) GTEST_SKIP() << "memory limits do not apply under the address sanitizer";
    test::TempDir dir;
    write_many_names_archive(dir);
    struct Case {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {test::program_path(), {"--smoke"}},
        {test::res_program(), {"list"}},
        {test::res_program(), {"obj", "-o", "obj"}},
        {test::res_program(), {"frame", "-o", "frame.png"}},
    };
    for (const Case& c : cases) {
        const auto r = run_with_memory_limit(200000, c.program, c.args, dir.path().string());
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.args[0];
    }
}

TEST(MemoryLimit, RunningOutOfMemoryEndsWithOneLine) {
    if (!test::kMemoryLimitsWork) GTEST_SKIP() << "memory limits do not apply under the address sanitizer";
    test::TempDir dir;
    ArchiveWriter w;
    test::FlightArchive{}.add_to(w);
    dir.write("RESOURCE.RES", w.bytes());
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::size_t kib;
        const char* err;
        const char* unwritten;  // a file the run must not leave behind
    } cases[] = {
        // The 3840 x 2160 framebuffer alone is 32 MiB.
        {test::program_path(), {"--smoke", "--4k"}, 50000, "Memoria insuficiente\n", ""},
        {test::res_program(), {"frame", "--size", "3840x2160", "-o", "big.png"}, 50000, "out of memory\n", "big.png"},
        {VH_DEMO_DATA_PROGRAM, {"DEMO.RES"}, 20000, "out of memory\n", "DEMO.RES"},
    };
    for (const Case& c : cases) {
        const auto r = run_with_memory_limit(c.kib, c.program, c.args, dir.path().string());
        EXPECT_EQ(r.status, 1) << c.program;
        EXPECT_EQ(r.err, c.err) << c.program;
        EXPECT_EQ(r.out, "") << c.program;
        if (*c.unwritten) {
            EXPECT_FALSE(fs::exists(dir.path() / c.unwritten)) << c.unwritten;
        }
    }
}

// A sparse archive whose header claims half a million records, all zero
// bytes: `list` prints a row for each as it walks, in memory that does not
// grow with the directory (collected, the rows took some 200 MiB).
TEST(MemoryLimit, ListStreamsAHugeDirectory) {
    if (!test::kMemoryLimitsWork) GTEST_SKIP() << "memory limits do not apply under the address sanitizer";
    test::TempDir dir;
    constexpr std::uint32_t kRecords = 500000;
    std::vector<std::uint8_t> header = ArchiveWriter().bytes();
    le::store32(header.data() + 12, kRecords);
    dir.write("RESOURCE.RES", header);
    fs::resize_file(dir.path() / "RESOURCE.RES", 36 + 20 * std::uintmax_t{kRecords - 1});

    const auto r = run_with_memory_limit(100000, test::res_program(), {"list"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kRecords);  // the heading and every entry
    // A zero record's name unmasks to bytes that are not UTF-8, and its data
    // would start inside the directory.
    const std::string last_row = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    // The columns are as wide as their headings: START and LENGTH.
    EXPECT_EQ(last_row, "\\xf4\\x91-k\\xf4\\x91-k\\xf4\\x91-k     20       0  error: invalid archive entry range "
                        "(name is not UTF-8: never found by name)\n");
}

}  // namespace
}  // namespace vh
