/*
 * Tests writing files so that a path holds either its old content or the new, and links, folders,
 * special files and files being read are never overwritten. Most tests set up something at a path
 * in a temporary folder, write with a policy, then compare the content and the full list of names,
 * which reveals a forgotten temporary file. The later tests drive SafeFile step by step: create
 * opens a temporary file, write fills it, and commit or publish puts it under its name. After
 * publish, further writes go straight to the visible file.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "core/safe_write.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened also reads as an empty string, so a test expecting content fails on
// either.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The span only borrows the bytes. A temporary string passed here lives until the end of the full
// expression, which is long enough for a write in the same call.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A set has no order of its own to depend on, whereas a directory lists its entries in no fixed
// order.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. stat follows
// links, so for a link this would be the mode of its target.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A socket bound to `path`, as a program that listens there leaves it.
bool make_socket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its closing zero, so a path as long as the field is already
    // too long. The caller then reports the case as not tried.
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    // Closing the descriptor does not remove the socket's name, so the entry in the folder stays
    // for the test.
    return bound;
}

TEST(SafeWrite, WritesANewFileAndLeavesNothingElse) {
    test::TempDir dir;
    const std::string path = dir.file("out.bin");
    // The length is given because the text holds a zero byte, at which a plain literal would end;
    // 3 + 1 + 5 + 1 makes 10.
    const std::string text("new\0bytes\n", 10);
    ASSERT_TRUE(write_file_safely(path, bytes_of(text), {}));
    EXPECT_EQ(read_text(path), text);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out.bin"});
    // A plain name is a name in the working folder.
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is put back before the assertion,
    // which could leave the test early.
    fs::current_path(dir.path());
    const Status relative = write_file_safely("here.txt", bytes_of("x"), {});
    fs::current_path(before);
    ASSERT_TRUE(relative) << relative.error();
    EXPECT_EQ(read_text(dir.file("here.txt")), "x");
}

// What stands at the path, what the policy allows, and what must come of
// it. Only a regular file that the policy lets go is ever replaced; a link
// is neither followed nor replaced, whatever the policy says.
TEST(SafeWrite, OnlyARegularFileIsReplacedAndOnlyWhenAllowed) {
    const struct Case {
        const char* what;
        std::function<bool(const test::TempDir&)> setup;  // makes "out" and maybe "kept"; false: not here
        bool replace;
        bool protect_kept;                                 // "kept" is a file being read
        WriteErrorKind kind;
        std::string error;                                 // after "<dir>/out: "; empty for success
    } cases[] = {
        {"a new name", [](auto&) { return true; }, false, false, {}, ""},
        {"an existing file", [](auto& d) { d.write("out", "old"); return true; }, false, false,
         WriteErrorKind::Exists, "already exists (use force)"},
        {"an existing file, replaced", [](auto& d) { d.write("out", "old"); return true; }, true, false, {}, ""},
        {"a link to a file",
         [](auto& d) { d.write("kept", "old"); fs::create_symlink("kept", d.path() / "out"); return true; }, false,
         false, WriteErrorKind::Link, "is a symbolic link, never followed or replaced"},
        {"a link to a file, with replace",
         [](auto& d) { d.write("kept", "old"); fs::create_symlink("kept", d.path() / "out"); return true; }, true,
         false, WriteErrorKind::Link, "is a symbolic link, never followed or replaced"},
        {"a link to an input, with replace",
         [](auto& d) { d.write("kept", "old"); fs::create_symlink("kept", d.path() / "out"); return true; }, true,
         true, WriteErrorKind::Link, "is a symbolic link, never followed or replaced"},
        {"a dangling link", [](auto& d) { fs::create_symlink("nowhere", d.path() / "out"); return true; }, true,
         false, WriteErrorKind::Link, "is a symbolic link, never followed or replaced"},
        {"the input itself, by a hard link",
         [](auto& d) { d.write("kept", "old"); fs::create_hard_link(d.path() / "kept", d.path() / "out"); return true; },
         true, true, WriteErrorKind::Input, "is a file being read, never written"},
        {"a folder", [](auto& d) { return fs::create_directory(d.path() / "out"); }, true, false,
         WriteErrorKind::Folder, "is a folder"},
        {"a pipe", [](auto& d) { return ::mkfifo(d.file("out").c_str(), 0600) == 0; }, true, false,
         WriteErrorKind::NotRegularFile, "is a pipe, not a regular file"},
        {"a socket", [](auto& d) { return make_socket(d.file("out")); }, true, false,
         WriteErrorKind::NotRegularFile, "is a socket, not a regular file"},
        // A device node of its own in the test's folder (only where the
        // system lets this process make one).
        {"a device", [](auto& d) { return ::mknod(d.file("out").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         true, false, WriteErrorKind::NotRegularFile, "is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // Some systems refuse a device node or a long socket path; such a case is noted and passed
        // over, not counted as a failure.
        if (!c.setup(dir)) {
            std::cout << "[ NOTE ] " << c.what << ": cannot be made here, not tried\n";
            continue;
        }
        WritePolicy policy{.replace = c.replace, .inputs = {}, .replace_hint = " (use force)"};
        // The input is given by its identity, not its name. That is how the hard link "out" is
        // recognised as the same file as "kept".
        if (c.protect_kept) policy.inputs.push_back(identity_of(dir.file("kept")).value());
        // symlink_status looks at the link itself, so a dangling link shows as a link and not as a
        // missing file.
        const auto type_before = fs::symlink_status(dir.path() / "out").type();
        auto expected_names = names_in(dir.path());
        // In the refused cases "out" is already there, so adding it changes nothing; for a new
        // name it is the one entry the write may add.
        expected_names.insert("out");
        // The check alone says the same as the write, and writes nothing.
        const WriteStatus checked = check_writable(dir.file("out"), policy);
        // After the check alone, "out" exists only if it did before.
        EXPECT_EQ(names_in(dir.path()).contains("out"), type_before != fs::file_type::not_found);
        const WriteStatus written = write_file_safely(dir.file("out"), bytes_of("new"), policy);
        if (c.error.empty()) {
            EXPECT_TRUE(checked) << checked.error();
            ASSERT_TRUE(written) << written.error();
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "out")));
            EXPECT_EQ(read_text(dir.file("out")), "new");
        } else {
            ASSERT_FALSE(checked);
            ASSERT_FALSE(written);
            // The check and the write must refuse with the same text and the same kind, so a
            // caller can rely on either.
            for (const WriteError& error : {checked.error(), written.error()}) {
                EXPECT_EQ(error, dir.file("out") + ": " + c.error);
                EXPECT_EQ(error.kind, c.kind);
            }
            // A refused write leaves the same type of entry in place: a link is still a link, a
            // pipe still a pipe.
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
    // Three spellings of one file; the second goes through "sub", which therefore has to exist.
    // Replacing is allowed, so only the identity in inputs can stop the write.
    for (const std::string& name : {dir.file("RESOURCE.RES"), dir.file("sub/../RESOURCE.RES"), dir.file("./RESOURCE.RES")}) {
        const Status written = write_file_safely(name, bytes_of("entry"), policy);
        ASSERT_FALSE(written) << name;
        // The message repeats the path as the caller spelled it, not a resolved form.
        EXPECT_EQ(written.error(), name + ": is a file being read, never written");
    }
    EXPECT_EQ(read_text(dir.file("RESOURCE.RES")), "archive");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"RESOURCE.RES", "sub"}));
}

// A replaced file keeps who may read it: a private file stays private.
TEST(SafeWrite, AReplacedFileKeepsItsPermissionBits) {
    test::TempDir dir;
    const WritePolicy replace{.replace = true, .inputs = {}, .replace_hint = {}};
    // The modes include 0444 and 0, which deny the owner writing: the old file is replaced, not
    // opened for writing, so its own bits do not stand in the way.
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0444}, mode_t{0}}) {
        SCOPED_TRACE(mode);
        dir.write("out", "old");
        ASSERT_EQ(::chmod(dir.file("out").c_str(), mode), 0);
        ASSERT_TRUE(write_file_safely(dir.file("out"), bytes_of("new"), replace));
        // Without the owner's read bit an ordinary user cannot read the file back, so only the
        // mode is compared then.
        if (mode & 0400) {
            EXPECT_EQ(read_text(dir.file("out")), "new");
        }
        EXPECT_EQ(mode_of(dir.file("out")), mode);
        fs::remove(dir.path() / "out");
    }
    // A new file gets what the process's mask leaves of rw-rw-rw-.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(write_file_safely(dir.file("new"), bytes_of("x"), {}));
    ::umask(mask);
    EXPECT_EQ(mode_of(dir.file("new")), mode_t{0644});
}

TEST(SafeWrite, AFailedOrAbandonedWriteLeavesNoHalfFile) {
    test::TempDir dir;
    // The missing parent folder is not made; the system's own reason comes back with the kind Os.
    const WriteStatus missing = write_file_safely(dir.file("no/such/out"), bytes_of("x"), {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), dir.file("no/such/out") + ": No such file or directory");
    EXPECT_EQ(missing.error().kind, WriteErrorKind::Os);

    dir.write("out", "old");
    {
        // The inner scope ends the life of the SafeFile without a commit, which is what must
        // remove the temporary file.
        auto file = SafeFile::create(dir.file("out"), {.replace = true, .inputs = {}, .replace_hint = {}});
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE(file->write(std::string_view("half of the new")));
        EXPECT_EQ(names_in(dir.path()).size(), 2u);  // the old file and the temporary one
    }  // never committed
    EXPECT_EQ(read_text(dir.file("out")), "old");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out"});
}

TEST(SafeWrite, AFileThatAppearsDuringTheWriteIsNotReplaced) {
    // Both ways of putting the file in place are tried, since each has to notice the newcomer by
    // itself.
    for (const bool publish : {false, true}) {
        SCOPED_TRACE(publish ? "published" : "committed");
        test::TempDir dir;
        auto file = SafeFile::create(dir.file("out"), {.replace = false, .inputs = {}, .replace_hint = {}});
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE(file->write(std::string_view("mine")));
        // Created after SafeFile::create found the name free, so a check made only at the start
        // would miss it.
        dir.write("out", "theirs");
        const WriteStatus placed = publish ? file->publish() : file->commit();
        ASSERT_FALSE(placed);
        // No hint follows "already exists", because replace_hint is empty in this policy.
        EXPECT_EQ(placed.error(), dir.file("out") + ": already exists");
        EXPECT_EQ(placed.error().kind, WriteErrorKind::Exists);
        EXPECT_EQ(read_text(dir.file("out")), "theirs");
        file = std::unexpected(WriteError{});  // drops the temporary file
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out"});
    }
}

// A published file is under its name while it grows, so that a program
// that ends in any way leaves every byte it wrote there.
TEST(SafeWrite, APublishedFileGrowsUnderItsName) {
    test::TempDir dir;
    dir.write("out", "old");
    ASSERT_EQ(::chmod(dir.file("out").c_str(), 0600), 0);
    {
        auto file = SafeFile::create(dir.file("out"), {.replace = true, .inputs = {}, .replace_hint = {}});
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE(file->write(std::string_view("head\n")));
        // Before publish the bytes are only in the temporary file, and readers still see the old
        // content.
        EXPECT_EQ(read_text(dir.file("out")), "old");
        ASSERT_TRUE(file->publish());
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"out"});
        EXPECT_EQ(read_text(dir.file("out")), "head\n");
        // The mode of the replaced file is already in force at publish, not only at commit.
        EXPECT_EQ(mode_of(dir.file("out")), mode_t{0600});
        ASSERT_TRUE(file->publish());  // once in place, it stays there
        ASSERT_TRUE(file->write(std::string_view("row\n")));
        // Read back while the SafeFile is still open, so each write must have reached the file
        // without waiting for a commit.
        EXPECT_EQ(read_text(dir.file("out")), "head\nrow\n");
    }  // never committed: what was published stays
    EXPECT_EQ(read_text(dir.file("out")), "head\nrow\n");

    auto file = SafeFile::create(dir.file("new"), {});
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->publish());
    ASSERT_TRUE(file->write(std::string_view("all")));
    // Committing after publish is allowed and leaves the file as it is under its name.
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(read_text(dir.file("new")), "all");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"new", "out"}));
}

// A full disk takes part of a write and refuses the rest: the file is cut
// back to the bytes before it, so a reader never sees a piece of it.
TEST(SafeWrite, AWriteThatDoesNotFitAddsNothing) {
    test::TempDir dir;
    auto file = SafeFile::create(dir.file("out"), {});
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->publish());
    WriteStatus first, second;
    {
        // The first 60 bytes fit under the limit of 100. The second 60 would end at 120, so at
        // most 40 of them could be taken, and those must be cut off again. The limit is lifted
        // before the assertions, and the write after them needs it gone.
        const test::FileSizeLimit limit(100);
        first = file->write(std::string(60, 'a'));
        second = file->write(std::string(60, 'b'));
    }
    ASSERT_TRUE(first) << first.error();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), dir.file("out") + ": " + std::strerror(EFBIG));
    EXPECT_EQ(second.error().kind, WriteErrorKind::Os);
    // Exactly the first write remains; a single 'b' here would be a piece of the refused one.
    EXPECT_EQ(read_text(dir.file("out")), std::string(60, 'a'));
    // The next write goes on from there.
    ASSERT_TRUE(file->write(std::string_view("c")));
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(read_text(dir.file("out")), std::string(60, 'a') + "c");
}

TEST(SafeWrite, ACheckAheadAlsoAsksTheFolder) {
    test::TempDir dir;
    dir.write("file", "x");
    EXPECT_TRUE(check_can_create(dir.file("new"), {}));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("no/such/out"), "No such file or directory"},
        {dir.file("file/out"), "Not a directory"},
        {dir.file("file"), "already exists"},
    };
    // A name below a missing folder, a name below a regular file, and a name already taken without
    // leave to replace it: each gives its own reason.
    for (const auto& c : cases) {
        const WriteStatus checked = check_can_create(c.path, {});
        ASSERT_FALSE(checked) << c.path;
        EXPECT_EQ(checked.error(), c.path + ": " + c.reason);
    }
    // Neither the successful check nor the refused ones may leave a trace, so "new" must not be
    // there.
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"file"});
}

}  // namespace
}  // namespace vh
