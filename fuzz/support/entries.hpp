#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/input.hpp"

namespace vh::fuzz {

// An archive entry made of fuzzed bytes, under one of a target's names.
struct NamedEntry {
    std::string name;
    std::vector<std::uint8_t> data;
};

// The targets that read several entries take them from their input as
// records: one byte choosing the name from `names` (modulo their count), two
// bytes of length (little-endian), then that many bytes of data (fewer at the
// end of the input). At most `limit` records are read.
std::vector<NamedEntry> read_entries(FuzzInput& in, std::span<const std::string_view> names, std::size_t limit);

// The records `read_entries` reads back as `entries`; every name must be one
// of `names`.
std::vector<std::uint8_t> write_entries(std::span<const NamedEntry> entries, std::span<const std::string_view> names);

// The archive file holding `entries` in order.
std::vector<std::uint8_t> archive_of(std::span<const NamedEntry> entries);

}  // namespace vh::fuzz
