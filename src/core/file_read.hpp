#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace vh {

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
    explicit ReadOnlyFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The whole file, or the system's description of why it cannot be read.
std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(const std::string& path);

}  // namespace vh
