// The demo-data builder program: it replaces its output safely and reports
// what it cannot write.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "res_support.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vh::test {
namespace {

namespace fs = std::filesystem;

// Runs the builder over an existing file and expects the same bytes as the demo archive, the old
// mode and no output on either stream.
TEST(DemoBuilder, ReplacesAnOlderArchiveKeepingItsPermissions) {
    TempDir dir;
    dir.write("RESOURCE.RES", "an older archive");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a mode that isn't
    // carried over shows up.
    ASSERT_EQ(::chmod(dir.file("RESOURCE.RES").c_str(), 0640), 0);
    const auto run = run_process(VH_DEMO_DATA_PROGRAM, {"RESOURCE.RES"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(read_file(dir.file("RESOURCE.RES")) == read_file(VH_DEMO_ARCHIVE));
    EXPECT_EQ(fs::status(dir.path() / "RESOURCE.RES").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // One entry means that no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A link at the output is refused: neither what it points to nor the link
// itself is replaced.
TEST(DemoBuilder, RefusesALinkAtItsOutput) {
    TempDir dir;
    dir.write("victim", "precious");
    fs::create_symlink(dir.path() / "victim", dir.path() / "RESOURCE.RES");
    const auto run = run_process(VH_DEMO_DATA_PROGRAM, {"RESOURCE.RES"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "RESOURCE.RES: is a symbolic link, never followed or replaced\n");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "RESOURCE.RES"));
    EXPECT_EQ(read_text(dir.file("victim")), "precious");
    // Just the link and its target, with nothing left over from the refused run.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Covers a missing parent folder, a path holding an escape character and a folder at the output.
// Each must exit with 1 and name the path as it was given, except that the raw escape byte appears
// as the four printable characters \x1b, so it can't act on a terminal.
TEST(DemoBuilder, APathItCannotWriteIsOneErrorLine) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"no/such/RESOURCE.RES", "no/such/RESOURCE.RES: No such file or directory"},
        {"no\x1b[2J/RESOURCE.RES", "no\\x1b[2J/RESOURCE.RES: No such file or directory"},
        {"folder", "folder: is a folder"},
    };
    for (const auto& c : cases) {
        const auto run = run_process(VH_DEMO_DATA_PROGRAM, {c.path}, dir.path());
        EXPECT_EQ(run.status, 1) << c.error;
        EXPECT_EQ(run.err, c.error + "\n");
    }
    // Only the folder made above remains: the failed runs created nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vh::test
