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

std::string system_error(const std::string& path, int error) { return path + ": " + std::strerror(error); }

FileIdentity identity(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool is_input(const struct stat& st, const WritePolicy& policy) {
    for (const FileIdentity& input : policy.inputs) {
        if (input == identity(st)) return true;
    }
    return false;
}

// What stands at `path` now, judged by the policy; the link itself, never
// what it points to.
Status check_target(const std::string& path, const WritePolicy& policy) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return std::unexpected(system_error(path, errno));
    }
    if (S_ISDIR(st.st_mode)) return std::unexpected(path + ": is a folder");
    if (is_input(st, policy)) return std::unexpected(path + ": is a file being read, never written");
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return std::unexpected(path + ": is not a regular file");
    if (!policy.replace) return std::unexpected(path + ": already exists" + policy.replace_hint);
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

// Puts the complete temporary file in place: replacing when allowed, and
// otherwise only if nothing stands at the path at this very moment.
Status place(const std::string& temporary, const std::string& path, const WritePolicy& policy) {
    VH_TRY(check_target(path, policy));
    if (policy.replace) {
        if (::rename(temporary.c_str(), path.c_str()) != 0) return std::unexpected(system_error(path, errno));
        return {};
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno == EEXIST) return std::unexpected(path + ": already exists" + policy.replace_hint);
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(system_error(path, errno));
    // A file system without the exclusive rename: a hard link never replaces.
    if (::link(temporary.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) return std::unexpected(path + ": already exists" + policy.replace_hint);
        return std::unexpected(system_error(path, errno));
    }
    ::unlink(temporary.c_str());
    return {};
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identity(st);
}

Status check_writable(const std::string& path, const WritePolicy& policy) {
    VH_TRY(check_target(path, policy));
    const auto [folder, name] = split_path(path);
    if (name.empty() || name == "." || name == "..") return std::unexpected(path + ": is a folder");
    return {};
}

TextResult<SafeFile> SafeFile::create(const std::string& path, const WritePolicy& policy) {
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
      policy_(std::move(other.policy_)) {}

SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        temporary_ = std::exchange(other.temporary_, {});
        fd_ = std::exchange(other.fd_, -1);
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

Status SafeFile::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return std::unexpected(system_error(path_, EBADF));
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(system_error(path_, errno));
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Status SafeFile::write(std::string_view text) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Status SafeFile::commit() {
    if (fd_ < 0) return std::unexpected(system_error(path_, EBADF));
    // On the disk before it has the name, so that even a power cut leaves
    // the old file or the complete new one.
    if (::fsync(fd_) != 0) return std::unexpected(system_error(path_, errno));
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return std::unexpected(system_error(path_, errno));
    VH_TRY(place(temporary_, path_, policy_));
    temporary_.clear();
    return {};
}

Status write_file_safely(const std::string& path, std::span<const std::uint8_t> bytes, const WritePolicy& policy) {
    SafeFile file = VH_TRY(SafeFile::create(path, policy));
    VH_TRY(file.write(bytes));
    return file.commit();
}

}  // namespace vh
