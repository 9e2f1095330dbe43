#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vh::fuzz {

// An in-memory file with a path that open() accepts, so the readers that
// take a path read fuzzed bytes without touching the disk. One per process;
// each call to `hold` replaces its contents.
class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the contents with `bytes` and returns the file's path.
    const std::string& hold(std::span<const std::uint8_t> bytes);

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace vh::fuzz
