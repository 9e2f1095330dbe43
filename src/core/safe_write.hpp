#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vh {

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
    // An existing file, or a symbolic link (the link itself, never what it
    // points to), may be replaced. Folders and devices never are.
    bool replace = false;
    // The files being read (the archive, a route): never replaced, however
    // they are named and whatever `replace` says.
    std::vector<FileIdentity> inputs;
    // Added to the refusal of an existing file, to say how to replace it.
    std::string replace_hint;
};

// A file written without ever destroying data: the bytes go to a new file
// of a temporary name in the target's folder (created exclusively, so no
// link there is followed) and reach the target's name only when complete,
// by a rename, so a failed or interrupted write leaves no half file. The
// policy is checked when the file is created and again at the rename, and
// without `replace` the rename itself refuses a file that appeared in
// between. Errors read "<path>: <reason>".
class SafeFile {
public:
    static TextResult<SafeFile> create(const std::string& path, const WritePolicy& policy);

    SafeFile(SafeFile&& other) noexcept;
    SafeFile& operator=(SafeFile&& other) noexcept;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    // Removes the temporary file of a write that was never committed.
    ~SafeFile();

    // Appends the bytes, straight to the system (nothing is kept here).
    Status write(std::span<const std::uint8_t> bytes);
    Status write(std::string_view text);
    // Makes the bytes durable and puts the file in place under its name.
    Status commit();

    const std::string& path() const { return path_; }

private:
    SafeFile(std::string path, std::string temporary, int fd, WritePolicy policy);
    void discard();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    WritePolicy policy_;
};

// Whether `path` may be written under `policy`, without writing anything:
// for a command that writes several files and should refuse before the
// first one.
Status check_writable(const std::string& path, const WritePolicy& policy);

// The whole file in one call: create, write, commit.
Status write_file_safely(const std::string& path, std::span<const std::uint8_t> bytes, const WritePolicy& policy);

}  // namespace vh
