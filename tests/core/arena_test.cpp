#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/arena.hpp"

namespace vh {
namespace {

struct Entry {
    std::uint64_t key;
    char tag;
};

// Fills `count` entries of `arena` with values that tell them apart.
std::vector<Entry*> fill(Arena& arena, std::uint64_t count, char tag) {
    std::vector<Entry*> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        // A byte between the entries makes every entry need aligning.
        *arena.allocate<char>(1) = tag;
        Entry* e = arena.allocate<Entry>(1);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e) % alignof(Entry), 0u);
        *e = {i * 7919, tag};
        entries.push_back(e);
    }
    return entries;
}

void expect_intact(const std::vector<Entry*>& entries, char tag) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(entries[i]->key, i * 7919) << i;
        ASSERT_EQ(entries[i]->tag, tag) << i;
    }
}

TEST(Arena, ObjectsStayInPlaceAsItGrowsAndMoves) {
    Arena arena;
    const auto entries = fill(arena, 200'000, 'a');
    EXPECT_GT(arena.capacity(), 200'000 * sizeof(Entry));
    expect_intact(entries, 'a');

    Arena moved = std::move(arena);
    expect_intact(entries, 'a');
    // The arena moved from starts over without touching the blocks it gave up.
    const auto more = fill(arena, 1000, 'b');
    const auto later = fill(moved, 1000, 'c');
    expect_intact(entries, 'a');
    expect_intact(more, 'b');
    expect_intact(later, 'c');
}

TEST(Arena, AnArrayKeepsItsValuesAsItOutgrowsItsRoom) {
    Arena arena;
    ArenaArray<std::uint64_t> values;
    for (std::uint64_t i = 0; i < 100'000; ++i) {
        values.push_back(i * i, arena);
        arena.allocate<char>(3);  // other objects between the arrays it outgrows
    }
    ASSERT_EQ(values.view().size(), 100'000u);
    for (std::uint64_t i = 0; i < 100'000; ++i) ASSERT_EQ(values.view()[i], i * i) << i;
}

TEST(Arena, BlocksOfAnArenaThatWentAwayServeOnlyOneArenaAtATime) {
    std::uintptr_t first = 0;
    {
        Arena old;
        first = reinterpret_cast<std::uintptr_t>(old.allocate<char>(1));
        fill(old, 100'000, 'o');
    }
    // The next arena of the thread starts in the first block of the last one;
    // it takes no block much larger than it needs, and two live arenas never
    // share a block.
    Arena a;
    Arena b;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.allocate<char>(1)), first);
    b.allocate<char>(1);
    EXPECT_LE(b.capacity(), 8192u);
    const auto in_a = fill(a, 50'000, 'a');
    const auto in_b = fill(b, 50'000, 'b');
    expect_intact(in_a, 'a');
    expect_intact(in_b, 'b');
}

}  // namespace
}  // namespace vh
