/*
 * Checks where a screenshot goes, what it is called, what is written, and what is reported when
 * saving fails. The folder and name tests compare results for given inputs. The other tests hand
 * save_screenshot a Framebuffer, a folder and one fixed time, then look at the disk as well as at
 * the returned path or error text. Because the time is the same in every call, names collide by
 * design, which is what brings out the numbering and the refusals.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "app/screenshot.hpp"
#include "desktop/user_files.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Width and height from a PNG's header chunk.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
    // Big-endian: bytes 0, 0, 1, 64 give 1 << 8 | 64 = 320. The cast keeps bytes from 0x80 up from
    // being sign-extended, and at() throws on a picture cut short.
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png.at(at + i));
        return v;
    };
    // Byte 0 of the signature is not a letter, so the comparison starts at 1. Eight signature
    // bytes and a four-byte length put the chunk type at 12, the width at 16 and the height at 20.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    return {be32(16), be32(20)};
}

std::tm a_moment() {
    // tm_year counts from 1900 and tm_mon from 0, so this is 5 January 2026, 03:07:09; the single
    // digits make zero padding visible in names.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 3;
    t.tm_min = 7;
    t.tm_sec = 9;
    return t;
}

TEST(Screenshot, FolderFollowsXdgDataHomeOrHome) {
    struct Case {
        const char* xdg;
        const char* home;
        // No value means no folder can be worked out. A relative or empty xdg falls back to home.
        std::optional<fs::path> folder;
    } cases[] = {
        {"/data", "/home/u", fs::path("/data/varnholt3-mvp/screenshots")},
        {nullptr, "/home/u", fs::path("/home/u/.local/share/varnholt3-mvp/screenshots")},
        {"relative/ignored", "/home/u", fs::path("/home/u/.local/share/varnholt3-mvp/screenshots")},
        {"", "/home/u", fs::path("/home/u/.local/share/varnholt3-mvp/screenshots")},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(screenshot_folder(c.xdg, c.home), c.folder) << (c.xdg ? c.xdg : "(none)");
}

TEST(Screenshot, NamesCarryTheLocalTimeAndASuffixFromTwoOn) {
    EXPECT_EQ(screenshot_name(a_moment(), 1), "varnholt3-20260105-030709.png");
    EXPECT_EQ(screenshot_name(a_moment(), 2), "varnholt3-20260105-030709-2.png");
    EXPECT_EQ(screenshot_name(a_moment(), 13), "varnholt3-20260105-030709-13.png");
}

TEST(Screenshot, WritesThePictureAtItsSizeAndNeverReplacesAFile) {
    test::TempDir dir;
    // None of these folders exist yet, so the save has to make them.
    const fs::path folder = dir.path() / "data" / "varnholt3-mvp" / "screenshots";
    Framebuffer fb(64, 36);
    // Neighbouring pixels differ and the top byte stays clear: pixel 0 is 0, pixel 1 is 0x3779B1.
    for (std::size_t i = 0; i < fb.pixels.size(); ++i) fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;

    const auto first = save_screenshot(fb, folder, a_moment());
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, (folder / "varnholt3-20260105-030709.png").string());
    EXPECT_EQ(png_size(bytes_of(*first)), std::make_pair(64u, 36u));

    // Someone else's file under the next name stays as it is.
    const fs::path theirs = folder / "varnholt3-20260105-030709-2.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next save.
    std::ofstream(theirs) << "not ours";
    const auto third = save_screenshot(fb, folder, a_moment());
    ASSERT_TRUE(third) << third.error();
    EXPECT_EQ(*third, (folder / "varnholt3-20260105-030709-3.png").string());
    EXPECT_EQ(bytes_of(theirs), "not ours");
    EXPECT_EQ(bytes_of(*third), bytes_of(*first));
}

// A name taken by anything but a regular file is not passed over: the
// shot is refused, naming it, and what stands there is left alone.
TEST(Screenshot, ALinkOrAPipeAtTheNameIsRefusedAndLeftAlone) {
    const struct {
        const char* what;
        // Must return void for ASSERT_EQ to compile; a failure there leaves only the lambda.
        std::function<void(const fs::path&)> make;
        std::string reason;
    } cases[] = {
        {"a link", [](const fs::path& p) { fs::create_symlink("../victim", p); },
         "is a symbolic link, never followed or replaced"},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a pipe, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.write("victim", "precious");
        const fs::path folder = dir.path() / "shots";
        fs::create_directory(folder);
        const fs::path taken = folder / "varnholt3-20260105-030709.png";
        c.make(taken);
        // symlink_status looks at the link itself, where status would report the victim.
        const auto type = fs::symlink_status(taken).type();
        const auto saved = save_screenshot(Framebuffer(8, 8), folder, a_moment());
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), taken.string() + ": " + c.reason);
        EXPECT_EQ(fs::symlink_status(taken).type(), type);
        EXPECT_EQ(bytes_of(dir.path() / "victim"), "precious");
        // Neither a temporary file nor a numbered shot may be left beside the taken name.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

TEST(Screenshot, FailuresSayWhy) {
    test::TempDir dir;
    Framebuffer fb(8, 8);
    // The folder's place is taken by a file.
    const std::string blocker = dir.write("blocker", std::string("x"));
    const auto under_file = save_screenshot(fb, fs::path(blocker) / "screenshots", a_moment());
    ASSERT_FALSE(under_file);
    EXPECT_TRUE(under_file.error().starts_with(blocker)) << under_file.error();

    // A folder that cannot be written (not for root, who writes anywhere).
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const fs::path locked = dir.path() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const auto refused = save_screenshot(fb, locked, a_moment());
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // folder locked for cleanup.
    fs::permissions(locked, fs::perms::owner_all);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (locked / "varnholt3-20260105-030709.png").string() + ": Permission denied");
}

}  // namespace
}  // namespace vh
