/*
 * Checks where screenshots go, how they are named and what saving one does on disk. Folder and
 * name are tested as plain calls; the saving tests write small framebuffers into a temporary
 * folder and read the bytes back through bytes_of and png_size. Names and saves take their time
 * from a_moment, so file names are known in advance and a clash is forced by saving twice.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "app/screenshot.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Width and height from a PNG's header chunk.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
    // PNG stores numbers with the high byte first. The cast keeps a byte of 0x80 or more from
    // being sign-extended over the bits already read, and at() throws if the file is too short.
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png.at(at + i));
        return v;
    };
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, so the width starts at
    // 16 and the height at 20.
    return {be32(16), be32(20)};
}

std::tm a_moment() {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so this is 5 January 2026, 03:07:09; the single
    // digits show that names are padded with zeros.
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
    const fs::path folder = dir.path() / "data" / "varnholt3-mvp" / "screenshots";
    Framebuffer fb(64, 36);
    // Gives neighbouring pixels unrelated colours within 24 bits: pixel 0 is 0 and pixel 1 is
    // 0x3779B1.
    for (std::size_t i = 0; i < fb.pixels.size(); ++i) fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;

    const auto first = save_screenshot(fb, folder, a_moment());
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, (folder / "varnholt3-20260105-030709.png").string());
    EXPECT_EQ(png_size(bytes_of(*first)), std::make_pair(64u, 36u));

    // Someone else's file under the next name stays as it is.
    const fs::path theirs = folder / "varnholt3-20260105-030709-2.png";
    std::ofstream(theirs) << "not ours";
    const auto third = save_screenshot(fb, folder, a_moment());
    ASSERT_TRUE(third) << third.error();
    EXPECT_EQ(*third, (folder / "varnholt3-20260105-030709-3.png").string());
    EXPECT_EQ(bytes_of(theirs), "not ours");
    EXPECT_EQ(bytes_of(*third), bytes_of(*first));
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
    // Restored before the assertions, because a failing ASSERT leaves the test at once and the
    // folder would stay read-only.
    fs::permissions(locked, fs::perms::owner_all);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (locked / "varnholt3-20260105-030709.png").string() + ": Permission denied");
}

}  // namespace
}  // namespace vh
