#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace vh {

// Storage for many small objects that live and die together: they are cut
// from a few blocks, each as large as all the blocks before it together, and
// a block never moves, so a pointer into the arena stays valid until the
// arena goes away (moving the arena keeps the blocks). Nothing is freed on
// its own and no destructor runs, hence only trivially destructible objects.
//
// When an arena goes away its blocks are kept, up to a limit, for the next
// arena of the same thread: fresh memory costs a page fault per 4 KiB, which
// on some machines takes longer than filling the page, and the C library
// hands a large freed heap back to the system, so that an arena of the same
// size built again would fault all of it in again.
class Arena {
public:
    Arena() = default;
    Arena(Arena&& other) noexcept;
    Arena& operator=(Arena&& other) noexcept;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // Uninitialised room for `count` objects of type T.
    template <class T>
    T* allocate(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T>);
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        const std::size_t size = count * sizeof(T);
        const auto at = reinterpret_cast<std::uintptr_t>(next_);
        const std::uintptr_t aligned = (at + alignof(T) - 1) & ~std::uintptr_t{alignof(T) - 1};
        if (aligned - at + size > static_cast<std::size_t>(end_ - next_)) return static_cast<T*>(grow(size));
        next_ += aligned - at + size;
        return reinterpret_cast<T*>(aligned);
    }

    // Hands back the last `bytes` of the latest allocation: room taken for
    // the most a text can need keeps only what it used.
    void give_back(std::size_t bytes) { next_ -= bytes; }

    // Bytes of all blocks.
    std::size_t capacity() const { return capacity_; }

private:
    struct Block {
        std::unique_ptr<std::byte[]> data;
        std::size_t size = 0;
    };

    // Starts a block large enough for `size` bytes and returns them.
    void* grow(std::size_t size);
    // Passes the blocks on to the next arena of this thread.
    void release() noexcept;

    std::vector<Block> blocks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t capacity_ = 0;
};

// An array of trivially copyable values that grows by doubling inside an
// arena; what it outgrows stays behind in the arena. It belongs to the arena
// it is given and moves with it.
template <class T>
class ArenaArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ArenaArray() = default;
    ArenaArray(ArenaArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    ArenaArray& operator=(ArenaArray&& other) noexcept {
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }
    ArenaArray(const ArenaArray&) = delete;
    ArenaArray& operator=(const ArenaArray&) = delete;
    ~ArenaArray() = default;

    void push_back(const T& value, Arena& arena) {
        if (size_ == capacity_) reserve(capacity_ == 0 ? 16 : 2 * capacity_, arena);
        std::construct_at(data_ + size_, value);
        ++size_;
    }

    void reserve(std::size_t capacity, Arena& arena) {
        if (capacity <= capacity_) return;
        T* const grown = arena.allocate<T>(capacity);
        std::uninitialized_copy_n(data_, size_, grown);
        data_ = grown;
        capacity_ = capacity;
    }

    std::span<const T> view() const { return {data_, size_}; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace vh
