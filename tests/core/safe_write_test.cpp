#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "core/safe_write.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(SafeWrite, WritesANewFileAndLeavesNothingElse) {
    test::TempDir dir;
    const std::string path = dir.file("out.bin");
    const std::string text("new\0bytes\n", 10);
    ASSERT_TRUE(write_file_safely(path, bytes_of(text), {}));
    EXPECT_EQ(read_text(path), text);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.bin"});
    // A plain name is a name in the working folder.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const Status relative = write_file_safely("here.txt", bytes_of("x"), {});
    fs::current_path(before);
    ASSERT_TRUE(relative) << relative.error();
    EXPECT_EQ(read_text(dir.file("here.txt")), "x");
}

// What stands at the path, what the policy allows, and what must come of it.
TEST(SafeWrite, WhatStandsAtThePathIsReplacedOnlyWhenAllowed) {
    const struct Case {
        const char* what;
        std::function<void(const test::TempDir&)> setup;  // makes "out" and "kept"
        bool replace;
        bool protect_kept;                                 // "kept" is a file being read
        std::string error;                                 // after "<dir>/out: "; empty for success
    } cases[] = {
        {"an existing file", [](auto& d) { d.write("out", "old"); }, false, false, "already exists (use force)"},
        {"an existing file, replaced", [](auto& d) { d.write("out", "old"); }, true, false, ""},
        {"a link to a file",
         [](auto& d) { d.write("kept", "old"); fs::create_symlink("kept", d.path() / "out"); }, false, false,
         "already exists (use force)"},
        {"a link to a file, replaced, never followed",
         [](auto& d) { d.write("kept", "old"); fs::create_symlink("kept", d.path() / "out"); }, true, false, ""},
        {"a link to an input, replaced: the link, not the input",
         [](auto& d) { d.write("kept", "old"); fs::create_symlink("kept", d.path() / "out"); }, true, true, ""},
        {"a dangling link", [](auto& d) { fs::create_symlink("nowhere", d.path() / "out"); }, false, false,
         "already exists (use force)"},
        {"the input itself, by a hard link",
         [](auto& d) { d.write("kept", "old"); fs::create_hard_link(d.path() / "kept", d.path() / "out"); }, true,
         true, "is a file being read, never written"},
        {"a folder", [](auto& d) { fs::create_directory(d.path() / "out"); }, true, false, "is a folder"},
        {"a pipe", [](auto& d) { ASSERT_EQ(::mkfifo(d.file("out").c_str(), 0600), 0); }, true, false,
         "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        c.setup(dir);
        WritePolicy policy{.replace = c.replace, .inputs = {}, .replace_hint = " (use force)"};
        if (c.protect_kept) policy.inputs.push_back(identity_of(dir.file("kept")).value());
        const auto type_before = fs::symlink_status(dir.path() / "out").type();
        auto expected_names = names_in(dir.path());
        expected_names.insert("out");
        const Status written = write_file_safely(dir.file("out"), bytes_of("new"), policy);
        if (c.error.empty()) {
            ASSERT_TRUE(written) << written.error();
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "out")));
            EXPECT_EQ(read_text(dir.file("out")), "new");
        } else {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error(), dir.file("out") + ": " + c.error);
            EXPECT_EQ(fs::symlink_status(dir.path() / "out").type(), type_before);
        }
        // Whatever a link pointed to is untouched, and no temporary file stays.
        if (fs::exists(dir.path() / "kept")) {
            EXPECT_EQ(read_text(dir.file("kept")), "old");
        }
        EXPECT_EQ(names_in(dir.path()), expected_names);
    }
}

TEST(SafeWrite, TheInputIsKnownByAnyOfItsNames) {
    test::TempDir dir;
    fs::create_directory(dir.path() / "sub");
    dir.write("RESOURCE.RES", "archive");
    const WritePolicy policy{.replace = true, .inputs = {identity_of(dir.file("RESOURCE.RES")).value()}, .replace_hint = {}};
    for (const std::string& name : {dir.file("RESOURCE.RES"), dir.file("sub/../RESOURCE.RES"), dir.file("./RESOURCE.RES")}) {
        const Status written = write_file_safely(name, bytes_of("entry"), policy);
        ASSERT_FALSE(written) << name;
        EXPECT_EQ(written.error(), name + ": is a file being read, never written");
    }
    EXPECT_EQ(read_text(dir.file("RESOURCE.RES")), "archive");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"RESOURCE.RES", "sub"}));
}

TEST(SafeWrite, AFailedOrAbandonedWriteLeavesNoHalfFile) {
    test::TempDir dir;
    const Status missing = write_file_safely(dir.file("no/such/out"), bytes_of("x"), {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), dir.file("no/such/out") + ": No such file or directory");

    dir.write("out", "old");
    {
        auto file = SafeFile::create(dir.file("out"), {.replace = true, .inputs = {}, .replace_hint = {}});
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE(file->write(std::string_view("half of the new")));
        EXPECT_EQ(names_in(dir.path()).size(), 2u);  // the old file and the temporary one
    }  // never committed
    EXPECT_EQ(read_text(dir.file("out")), "old");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out"});
}

TEST(SafeWrite, AFileThatAppearsDuringTheWriteIsNotReplaced) {
    test::TempDir dir;
    auto file = SafeFile::create(dir.file("out"), {.replace = false, .inputs = {}, .replace_hint = {}});
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->write(std::string_view("mine")));
    dir.write("out", "theirs");
    const Status committed = file->commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error(), dir.file("out") + ": already exists");
    EXPECT_EQ(read_text(dir.file("out")), "theirs");
    file = std::unexpected(std::string());  // drops the temporary file
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out"});
}

}  // namespace
}  // namespace vh
