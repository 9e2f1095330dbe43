#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vh {

// Every file the programs write for the player goes through this writer:
// the flight record, screenshots, the settings file, the inspector's
// outputs, the demo data set. Its rules:
// - Only a regular file or a new name is ever written. A symbolic link at
//   the path is neither followed nor replaced, and a folder, a device, a
//   pipe or a socket is never touched (the folders on the way to the name
//   are followed as usual).
// - An existing file is replaced only when the caller's policy allows it,
//   and never one of the files being read.
// - The bytes go to a new file of a temporary name in the same folder and
//   reach the name by a rename, after they are on the disk: a crash, a kill
//   or a full disk leaves the old file or the complete new one. Without
//   `replace` the rename itself refuses a file that appeared meanwhile.
// - A replaced file's permission bits carry over to the new one.

// A file as the system knows it, whatever path names it: another path or a
// hard link to the same file has the same identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file that `path` names, symbolic links followed as a reader follows
// them; none when there is no such file.
std::optional<FileIdentity> identity_of(const std::string& path);

// What a write may do to what already stands at its path.
struct WritePolicy {
    // An existing regular file may be replaced.
    bool replace = false;
    // The files being read (the archive, a route): never replaced, however
    // they are named and whatever `replace` says.
    std::vector<FileIdentity> inputs;
    // Added to the refusal of an existing file, to say how to replace it.
    std::string replace_hint;
};

// Why a write was refused or failed, so that a caller can act on it (the
// next free name when this one is taken) without reading the text.
enum class WriteErrorKind {
    Exists,          // a file stands at the path and may not be replaced
    Link,            // a symbolic link stands at the path
    Folder,          // a folder stands at the path, or the path names none
    NotRegularFile,  // a device, a pipe or a socket stands at the path
    Input,           // the path names one of the files being read
    Os,              // the system refused: no such folder, no room, no permission
};

// The writer's error: its text, "<path>: <reason>", and its kind. It is the
// text itself, so that a caller that only passes it on (VH_TRY into a
// Status, `prefixed`, a note on screen) treats it as any error text.
struct WriteError : std::string {
    WriteErrorKind kind = WriteErrorKind::Os;
};

template <class T>
using WriteResult = std::expected<T, WriteError>;
using WriteStatus = std::expected<void, WriteError>;

// A file written by the rules above. `create` makes the temporary file,
// `write` appends to it, and `commit` puts it in place. A file that is read
// while it grows (the flight record) may be put in place early by `publish`
// and keep growing under its name.
class SafeFile {
public:
    static WriteResult<SafeFile> create(const std::string& path, const WritePolicy& policy);

    SafeFile(SafeFile&& other) noexcept;
    SafeFile& operator=(SafeFile&& other) noexcept;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    // Removes the temporary file of a write that was never put in place;
    // a published file stays as it is.
    ~SafeFile();

    // Appends the bytes, straight to the system (nothing is kept here). A
    // write that fails adds nothing: the file is cut back to where it was.
    WriteStatus write(std::span<const std::uint8_t> bytes);
    WriteStatus write(std::string_view text);

    // Puts the file under its name now, with the bytes written so far on the
    // disk, and keeps it open for more: whatever ends the program later,
    // every byte written before is under the name.
    WriteStatus publish();

    // Makes the bytes durable and puts the file in place under its name
    // (when `publish` has not already), and closes it.
    WriteStatus commit();

    const std::string& path() const { return path_; }

private:
    SafeFile(std::string path, std::string temporary, int fd, WritePolicy policy);
    void discard();

    std::string path_;
    std::string temporary_;  // empty once the file has its name
    int fd_ = -1;
    std::uint64_t size_ = 0;
    WritePolicy policy_;
};

// Whether `path` may be written under `policy`, without writing anything:
// for a command that writes several files and should refuse before the
// first one.
WriteStatus check_writable(const std::string& path, const WritePolicy& policy);

// The same, and the folder takes new files now: for a file that is written
// later in the run, which should fail at start-up instead.
WriteStatus check_can_create(const std::string& path, const WritePolicy& policy);

// The whole file in one call: create, write, commit.
WriteStatus write_file_safely(const std::string& path, std::span<const std::uint8_t> bytes, const WritePolicy& policy);

}  // namespace vh
