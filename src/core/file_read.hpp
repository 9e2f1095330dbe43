#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace vh {

// Why a file could not be read.
struct FileReadError {
    enum class Kind { Os, NotRegularFile, TooLarge };
    Kind kind;
    int os_error = 0;  // the system's error number, for Kind::Os
    bool operator==(const FileReadError&) const = default;
};
using SmallFileError = FileReadError;

// A regular file opened for reading, closed when it goes away. Every call
// that the operating system interrupts (EINTR) is retried; other failures
// carry the system's error number.
class ReadOnlyFile {
public:
    // Anything but a regular file is refused at once, before a byte is
    // read: a directory as the system's EISDIR, a device, FIFO or socket as
    // not a regular file. The file is opened without waiting, so a FIFO
    // that no program writes to does not hold the caller up.
    static std::expected<ReadOnlyFile, FileReadError> open(const std::string& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // The size from the file's metadata.
    std::expected<std::uint64_t, int> size() const;
    std::expected<void, int> seek(std::uint64_t offset);
    // Up to `n` bytes; 0 at the end of the file.
    std::expected<std::size_t, int> read_some(std::uint8_t* out, std::size_t n);

private:
    explicit ReadOnlyFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The whole of a regular file of at most `max_bytes`. Anything else is
// refused as ReadOnlyFile::open refuses it, a larger file as too large. A
// file that grows while it is read is refused as too large once it passes
// the limit.
std::expected<std::vector<std::uint8_t>, FileReadError> read_small_file(const std::string& path,
                                                                        std::size_t max_bytes);

}  // namespace vh
