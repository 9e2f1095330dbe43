#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace vh {

struct SmallFileError;

// A file opened for reading, closed when it goes away. Every call that the
// operating system interrupts (EINTR) is retried; other failures carry the
// system's error number.
class ReadOnlyFile {
public:
    static std::expected<ReadOnlyFile, int> open(const std::string& path);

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
    friend std::expected<std::vector<std::uint8_t>, SmallFileError> read_small_file(const std::string&, std::size_t);
    explicit ReadOnlyFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Why read_small_file gave no bytes.
struct SmallFileError {
    enum class Kind { Os, NotRegularFile, TooLarge };
    Kind kind;
    int os_error = 0;  // the system's error number, for Kind::Os
    bool operator==(const SmallFileError&) const = default;
};

// The whole of a regular file of at most `max_bytes`. Anything else is
// refused at once, without reading it: a directory as the system's EISDIR,
// a device, FIFO or socket as not a regular file (a FIFO is opened without
// waiting for a writer), a larger file as too large. A file that grows
// while it is read is refused as too large once it passes the limit.
std::expected<std::vector<std::uint8_t>, SmallFileError> read_small_file(const std::string& path,
                                                                         std::size_t max_bytes);

}  // namespace vh
