#include "core/safe_write.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace vh {
namespace {

constexpr int kNameAttempts = 100;
// Room for the temporary name's dot and suffix within a name's 255 bytes.
constexpr std::size_t kLongestBaseInTemporaryName = 200;

WriteError refusal(WriteErrorKind kind, const std::string& path, std::string_view reason) {
    WriteError error{{path + ": "}, kind};
    error += reason;
    return error;
}

WriteError system_error(const std::string& path, int error) {
    return refusal(WriteErrorKind::Os, path, std::strerror(error));
}

FileIdentity identity(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool is_input(const struct stat& st, const WritePolicy& policy) {
    for (const FileIdentity& input : policy.inputs) {
        if (input == identity(st)) return true;
    }
    return false;
}

// What stands at `path` now, judged by the policy: the link itself, never
// what it points to. When it is a regular file that may be replaced, its
// permission bits go to `mode`.
WriteStatus check_target(const std::string& path, const WritePolicy& policy,
                         std::optional<mode_t>* mode = nullptr) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return std::unexpected(system_error(path, errno));
    }
    using enum WriteErrorKind;
    if (S_ISDIR(st.st_mode)) return std::unexpected(refusal(Folder, path, "is a folder"));
    if (S_ISLNK(st.st_mode)) return std::unexpected(refusal(Link, path, "is a symbolic link, never followed or replaced"));
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return std::unexpected(refusal(NotRegularFile, path, "is a device, not a regular file"));
    if (S_ISFIFO(st.st_mode)) return std::unexpected(refusal(NotRegularFile, path, "is a pipe, not a regular file"));
    if (S_ISSOCK(st.st_mode)) return std::unexpected(refusal(NotRegularFile, path, "is a socket, not a regular file"));
    if (!S_ISREG(st.st_mode)) return std::unexpected(refusal(NotRegularFile, path, "is not a regular file"));
    if (is_input(st, policy)) return std::unexpected(refusal(Input, path, "is a file being read, never written"));
    if (!policy.replace) return std::unexpected(refusal(Exists, path, "already exists" + policy.replace_hint));
    if (mode) *mode = static_cast<mode_t>(st.st_mode & 0777);
    return {};
}

// The folder and the name of `path`; an empty name when it has none.
std::pair<std::string, std::string> split_path(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string random_suffix() {
    static std::mt19937 generator{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(8, 'x');
    for (char& c : suffix) c = kLetters[pick(generator)];
    return suffix;
}

// The rename itself reaches the disk with its folder. Some file systems
// cannot sync a folder; the file's own bytes are on the disk either way.
void sync_folder_of(const std::string& path) {
    const int fd = ::open(split_path(path).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the complete temporary file (open as `fd`, its bytes already on the
// disk) the name `path`: replacing a regular file when allowed, keeping its
// permission bits, and otherwise only if nothing stands at the path at this
// very moment.
WriteStatus place(int fd, const std::string& temporary, const std::string& path, const WritePolicy& policy) {
    std::optional<mode_t> mode;
    VH_TRY(check_target(path, policy, &mode));
    if (policy.replace) {
        if (mode && ::fchmod(fd, *mode) != 0) return std::unexpected(system_error(path, errno));
        // A link or anything else that appeared since the check is replaced
        // as a name, never followed.
        if (::rename(temporary.c_str(), path.c_str()) != 0) return std::unexpected(system_error(path, errno));
    } else if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return std::unexpected(refusal(WriteErrorKind::Exists, path, "already exists" + policy.replace_hint));
        if (errno != EINVAL && errno != ENOSYS) return std::unexpected(system_error(path, errno));
        // A file system without the exclusive rename: a hard link never replaces.
        if (::link(temporary.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST)
                return std::unexpected(refusal(WriteErrorKind::Exists, path, "already exists" + policy.replace_hint));
            return std::unexpected(system_error(path, errno));
        }
        ::unlink(temporary.c_str());
    }
    sync_folder_of(path);
    return {};
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identity(st);
}

WriteStatus check_writable(const std::string& path, const WritePolicy& policy) {
    VH_TRY(check_target(path, policy));
    const auto [folder, name] = split_path(path);
    if (name.empty() || name == "." || name == "..") return std::unexpected(refusal(WriteErrorKind::Folder, path, "is a folder"));
    return {};
}

WriteStatus check_can_create(const std::string& path, const WritePolicy& policy) {
    VH_TRY(check_writable(path, policy));
    // With this process's own rights, as the temporary file will be made.
    if (::faccessat(AT_FDCWD, split_path(path).first.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::unexpected(system_error(path, errno));
    return {};
}

WriteResult<SafeFile> SafeFile::create(const std::string& path, const WritePolicy& policy) {
    VH_TRY(check_writable(path, policy));
    const auto [folder, name] = split_path(path);
    const std::string stem = folder + "/." + name.substr(0, kLongestBaseInTemporaryName) + ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temporary = stem + random_suffix() + ".tmp";
        // Exclusive: a file or a link that stands at the name is never used.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return SafeFile(path, std::move(temporary), fd, policy);
        if (errno != EEXIST) return std::unexpected(system_error(path, errno));
    }
    return std::unexpected(system_error(path, EEXIST));
}

SafeFile::SafeFile(std::string path, std::string temporary, int fd, WritePolicy policy)
    : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd), policy_(std::move(policy)) {}

SafeFile::SafeFile(SafeFile&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      policy_(std::move(other.policy_)) {}

SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        temporary_ = std::exchange(other.temporary_, {});
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        policy_ = std::move(other.policy_);
    }
    return *this;
}

SafeFile::~SafeFile() { discard(); }

void SafeFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

WriteStatus SafeFile::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return std::unexpected(system_error(path_, EBADF));
    const std::uint64_t before = size_;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A full disk often takes part of the bytes first; a reader of a
            // published file never sees a piece of what failed.
            const int error = n < 0 ? errno : ENOSPC;
            if (size_ != before && ::ftruncate(fd_, static_cast<off_t>(before)) == 0 &&
                ::lseek(fd_, static_cast<off_t>(before), SEEK_SET) >= 0) {
                size_ = before;
            }
            return std::unexpected(system_error(path_, error));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        size_ += static_cast<std::uint64_t>(n);
    }
    return {};
}

WriteStatus SafeFile::write(std::string_view text) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

WriteStatus SafeFile::publish() {
    if (fd_ < 0) return std::unexpected(system_error(path_, EBADF));
    if (temporary_.empty()) return {};
    // On the disk before it has the name, so that even a power cut leaves
    // the old file or the new one with every byte written so far.
    if (::fsync(fd_) != 0) return std::unexpected(system_error(path_, errno));
    VH_TRY(place(fd_, temporary_, path_, policy_));
    temporary_.clear();
    return {};
}

WriteStatus SafeFile::commit() {
    if (fd_ < 0) return std::unexpected(system_error(path_, EBADF));
    // Every byte on the disk first: before the file has its name, or, for a
    // published file, the bytes written since.
    if (::fsync(fd_) != 0) return std::unexpected(system_error(path_, errno));
    if (!temporary_.empty()) {
        VH_TRY(place(fd_, temporary_, path_, policy_));
        temporary_.clear();
    }
    if (::close(std::exchange(fd_, -1)) != 0) return std::unexpected(system_error(path_, errno));
    return {};
}

WriteStatus write_file_safely(const std::string& path, std::span<const std::uint8_t> bytes, const WritePolicy& policy) {
    SafeFile file = VH_TRY(SafeFile::create(path, policy));
    VH_TRY(file.write(bytes));
    return file.commit();
}

}  // namespace vh
