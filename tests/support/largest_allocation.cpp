/*
 * Replaces the program's global new and delete to record the sizes requested while a
 * LargestAllocation object lives.
 */
#include "support/largest_allocation.hpp"

#include <cstdlib>
#include <new>

namespace {

bool watching = false;
std::size_t largest = 0;
// Frees are not subtracted: requests of 100, 300 and 50 bytes give a sum of 450 and a largest of
// 300.
std::size_t sum = 0;

void* allocate(std::size_t size) {
    if (watching) {
        if (size > largest) largest = size;
        sum += size;
    }
    // malloc(0) may return null, which would look like a failure here, so one byte is requested
    // instead.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vh::test {

LargestAllocation::LargestAllocation() {
    largest = 0;
    sum = 0;
    watching = true;
}

LargestAllocation::~LargestAllocation() { watching = false; }

std::size_t LargestAllocation::bytes() const { return largest; }

std::size_t LargestAllocation::total() const { return sum; }

}  // namespace vh::test
