/*
 * Opens regular files through a descriptor that one object owns at a time, and reads small ones
 * whole into memory. The type is checked on the open descriptor, not on the path, so the file
 * checked is the file read. The whole-file read takes the reported size only as a starting point
 * and goes on to the end of the file. Failures come back as values, with the system's error number
 * where there is one.
 */
#include "core/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/result.hpp"

namespace vh {

std::expected<ReadOnlyFile, FileReadError> ReadOnlyFile::open(const std::string& path) {
    using Kind = FileReadError::Kind;
    const auto os = [](int err) { return std::unexpected(FileReadError{Kind::Os, err}); };
    // Without O_NONBLOCK, opening a FIFO waits for a writer, forever if
    // none comes; with it the open returns and the type check refuses it.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return os(errno);
    // From here the object owns fd, so each early return closes it; errno is copied into the
    // result before that close can change it.
    ReadOnlyFile file(fd);

    struct stat st {};
    if (::fstat(fd, &st) != 0) return os(errno);
    if (S_ISDIR(st.st_mode)) return os(EISDIR);
    if (!S_ISREG(st.st_mode)) return std::unexpected(FileReadError{Kind::NotRegularFile});
    // Reads of a regular file wait as usual (a lock held by another
    // program would otherwise fail them with EAGAIN).
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return os(errno);
    return file;
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<std::uint64_t, int> ReadOnlyFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(errno);
    return static_cast<std::uint64_t>(st.st_size);
}

std::expected<void, int> ReadOnlyFile::seek(std::uint64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return std::unexpected(errno);
    return {};
}

// A count below n does not mean the end of the file; only 0 does, so callers must go on reading.
std::expected<std::size_t, int> ReadOnlyFile::read_some(std::uint8_t* out, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd_, out, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::unexpected(errno);
    }
}

std::expected<std::vector<std::uint8_t>, FileReadError> read_small_file(const std::string& path,
                                                                        std::size_t max_bytes) {
    using Kind = FileReadError::Kind;
    const auto os = [](int err) { return FileReadError{Kind::Os, err}; };
    ReadOnlyFile file = VH_TRY(ReadOnlyFile::open(path));
    const std::uint64_t file_size = VH_TRY_WITH(file.size(), os);
    if (file_size > max_bytes) return std::unexpected(FileReadError{Kind::TooLarge});

    // One byte more than allowed shows a file that grew since it was sized.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file_size) + 1);
    std::size_t size = 0;
    for (;;) {
        // The spare byte leaves room for the read that returns 0. With a limit of 100 and a size
        // of 10 the buffer has 11 bytes; if the file grows to fill them it becomes 22, and later
        // at most 101, where a full buffer proves the file too large.
        if (size == bytes.size()) {
            if (size > max_bytes) return std::unexpected(FileReadError{Kind::TooLarge});
            bytes.resize(std::min(max_bytes + 1, size * 2));
        }
        const std::size_t got = VH_TRY_WITH(file.read_some(bytes.data() + size, bytes.size() - size), os);
        if (got == 0) break;
        size += got;
    }
    if (size > max_bytes) return std::unexpected(FileReadError{Kind::TooLarge});
    bytes.resize(size);
    return bytes;
}

}  // namespace vh
