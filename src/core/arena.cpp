#include "core/arena.hpp"

#include <algorithm>

// Under the address sanitizer a kept block is marked unusable until an arena
// takes it again, so that a view into a script that went away is still
// reported, although its memory is not freed.
#if defined(__SANITIZE_ADDRESS__)
#define VH_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_ARENA_POISON 1
#endif
#endif
#ifdef VH_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace vh {
namespace {

void mark_kept([[maybe_unused]] const std::byte* data, [[maybe_unused]] std::size_t size, [[maybe_unused]] bool kept) {
#ifdef VH_ARENA_POISON
    if (kept)
        ASAN_POISON_MEMORY_REGION(data, size);
    else
        ASAN_UNPOISON_MEMORY_REGION(data, size);
#endif
}

// A small first block suits the many small scripts; doubling reaches any
// size in a few blocks and wastes at most the unused end of the last one.
constexpr std::size_t kFirstBlock = 4096;

// The most a thread keeps of arenas that went away: the blocks of a script
// parsed from several MiB of rules. Blocks beyond it go back to the system.
constexpr std::size_t kReserveLimit = std::size_t{64} << 20;

// Set once the thread's reserve is gone: an arena of a static object may
// go away after it, at the end of the program, and frees its blocks itself.
thread_local bool reserve_closed = false;

// Blocks of arenas that went away, for the next arena of the thread.
struct Reserve {
    Reserve() = default;
    Reserve(const Reserve&) = delete;
    Reserve& operator=(const Reserve&) = delete;
    ~Reserve() {
        reserve_closed = true;
        for (const auto& [data, size] : blocks) mark_kept(data.get(), size, false);
    }

    std::vector<std::pair<std::unique_ptr<std::byte[]>, std::size_t>> blocks;
    std::size_t bytes = 0;

    // The smallest kept block of `wanted` bytes or more, so long as it is not
    // more than twice that: a small arena does not take a large block, which
    // it would hold for as long as it lives. Of blocks of one size, the one
    // kept last.
    std::unique_ptr<std::byte[]> take(std::size_t wanted, std::size_t& size) {
        std::size_t best = blocks.size();
        for (std::size_t i = blocks.size(); i-- > 0;) {
            const std::size_t s = blocks[i].second;
            if (s >= wanted && s / 2 <= wanted && (best == blocks.size() || s < blocks[best].second)) best = i;
        }
        if (best == blocks.size()) return nullptr;
        std::unique_ptr<std::byte[]> data = std::move(blocks[best].first);
        size = blocks[best].second;
        mark_kept(data.get(), size, false);
        bytes -= size;
        blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(best));
        return data;
    }

    void keep(std::unique_ptr<std::byte[]> data, std::size_t size) noexcept {
        if (bytes + size > kReserveLimit) return;  // freed here
#if defined(__cpp_exceptions)
        try {
            add(std::move(data), size);
        } catch (...) {
            // Out of memory for the list itself: the block is freed instead.
        }
#else
        // Built without exceptions (the browser's), running out of memory
        // ends the program wherever it happens.
        add(std::move(data), size);
#endif
    }

    void add(std::unique_ptr<std::byte[]> data, std::size_t size) {
        blocks.emplace_back(std::move(data), size);
        bytes += size;
        mark_kept(blocks.back().first.get(), size, true);
    }
};

// WebAssembly without threads has one thread, and its C library no hook
// for a thread's end: the reserve is the program's.
#if defined(__wasi__)
Reserve reserve;
#else
thread_local Reserve reserve;
#endif

}  // namespace

Arena::Arena(Arena&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      next_(std::exchange(other.next_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)) {
    other.blocks_.clear();
}

Arena& Arena::operator=(Arena&& other) noexcept {
    if (this != &other) {
        release();
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
        next_ = std::exchange(other.next_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

Arena::~Arena() { release(); }

void Arena::release() noexcept {
    // The first block is kept last, so that the next arena starts in it.
    if (!reserve_closed)
        for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b) reserve.keep(std::move(b->data), b->size);
    blocks_.clear();
    next_ = end_ = nullptr;
    capacity_ = 0;
}

void* Arena::grow(std::size_t size) {
    // Every block is aligned for every type `allocate` takes.
    const std::size_t wanted = std::max({kFirstBlock, capacity_, size});
    Block block;
    if (!reserve_closed) block.data = reserve.take(wanted, block.size);
    if (!block.data) {
        block.data = std::make_unique_for_overwrite<std::byte[]>(wanted);
        block.size = wanted;
    }
    std::byte* const start = block.data.get();
    blocks_.push_back(std::move(block));
    capacity_ += blocks_.back().size;
    next_ = start + size;
    end_ = start + blocks_.back().size;
    return start;
}

}  // namespace vh
