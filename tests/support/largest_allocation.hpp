#pragma once

#include <cstddef>

namespace vh::test {

// Records the largest single allocation made through operator new while it
// exists (the test program replaces operator new to watch them). Shows that
// a reader sizes its buffers by the bytes it was given, not by counts it read.
class LargestAllocation {
public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    std::size_t bytes() const;
};

}  // namespace vh::test
