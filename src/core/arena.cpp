#include "core/arena.hpp"

#include <algorithm>

namespace vh {
namespace {

// A small first block suits the many small scripts; doubling reaches any
// size in a few blocks and wastes at most the unused end of the last one.
constexpr std::size_t kFirstBlock = 4096;

// The most a thread keeps of arenas that went away: enough for the largest
// blocks of rules that are parsed in practice.
constexpr std::size_t kReserveLimit = std::size_t{64} << 20;

// Set once the thread's reserve is gone: an arena of a static object may
// go away after it, at the end of the program, and frees its blocks itself.
thread_local bool reserve_closed = false;

// Blocks of arenas that went away, for the next arena of the thread.
struct Reserve {
    Reserve() = default;
    Reserve(const Reserve&) = delete;
    Reserve& operator=(const Reserve&) = delete;
    ~Reserve() { reserve_closed = true; }

    std::vector<std::pair<std::unique_ptr<std::byte[]>, std::size_t>> blocks;
    std::size_t bytes = 0;

    // The smallest kept block of `wanted` bytes or more, so long as it is not
    // more than twice that: a small arena does not take a large block, which
    // it would hold for as long as it lives.
    std::unique_ptr<std::byte[]> take(std::size_t wanted, std::size_t& size) {
        auto best = blocks.end();
        for (auto it = blocks.begin(); it != blocks.end(); ++it)
            if (it->second >= wanted && it->second / 2 <= wanted && (best == blocks.end() || it->second < best->second))
                best = it;
        if (best == blocks.end()) return nullptr;
        std::unique_ptr<std::byte[]> data = std::move(best->first);
        size = best->second;
        bytes -= size;
        blocks.erase(best);
        return data;
    }

    void keep(std::unique_ptr<std::byte[]> data, std::size_t size) noexcept {
        if (bytes + size > kReserveLimit) return;  // freed here
        try {
            blocks.emplace_back(std::move(data), size);
            bytes += size;
        } catch (...) {
            // Out of memory for the list itself: the block is freed instead.
        }
    }
};

thread_local Reserve reserve;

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
    if (!reserve_closed)
        for (Block& b : blocks_) reserve.keep(std::move(b.data), b.size);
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
