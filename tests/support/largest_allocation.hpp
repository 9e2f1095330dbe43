#pragma once

#include <cstddef>

namespace vh::test {

// Watches the allocations made through operator new while it exists (the
// test program replaces operator new to see them): the largest single one
// and the sum of all. Shows that a reader sizes its memory by the bytes it
// was given, not by counts it read.
class LargestAllocation {
public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    std::size_t bytes() const;  // the largest single allocation
    std::size_t total() const;  // every allocation added up (frees not subtracted)
};

}  // namespace vh::test
