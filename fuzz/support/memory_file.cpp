/*
 * Holds fuzzer input in an anonymous memory file whose descriptor stays open for the object's
 * life, since the path handed out is only a name for that descriptor.
 */
#include "support/memory_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>

namespace vh::fuzz {

MemoryFile::MemoryFile() {
    fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    // A path through the process's own descriptor table opens the same file.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

const std::string& MemoryFile::hold(std::span<const std::uint8_t> bytes) {
    // Emptying the file first drops the tail of a longer earlier input.
    if (::ftruncate(fd_, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        // A short write goes round again from the new offset; no progress ends the process.
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    return path_;
}

}  // namespace vh::fuzz
