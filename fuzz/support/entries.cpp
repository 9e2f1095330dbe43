/*
 * Turns named entries into the compact records of a fuzz input, reads such records back, and packs
 * entries into an archive. Writing and reading share one layout and must change together. Both
 * need the same name list in the same order, since a record holds only a position in it.
 */
#include "support/entries.hpp"

#include <algorithm>
#include <stdexcept>

#include "formats/archive_writer.hpp"

namespace vh::fuzz {

std::vector<NamedEntry> read_entries(FuzzInput& in, std::span<const std::string_view> names, std::size_t limit) {
    std::vector<NamedEntry> entries;
    while (in.remaining() > 0 && entries.size() < limit) {
        // The modulo makes any byte a valid choice, but needs `names` not to be empty.
        const std::string_view name = names[in.u8() % names.size()];
        const auto data = in.take(in.u16());
        entries.push_back({std::string(name), {data.begin(), data.end()}});
    }
    return entries;
}

std::vector<std::uint8_t> write_entries(std::span<const NamedEntry> entries, std::span<const std::string_view> names) {
    std::vector<std::uint8_t> out;
    for (const NamedEntry& e : entries) {
        const auto at = std::find(names.begin(), names.end(), e.name);
        if (at == names.end()) throw std::invalid_argument("entry name outside the target's names: " + e.name);
        if (e.data.size() > 0xFFFF) throw std::length_error("fuzz entry longer than 65535 bytes: " + e.name);
        out.push_back(static_cast<std::uint8_t>(at - names.begin()));
        // Low byte first: a length of 300 is written 0x2C, 0x01.
        out.push_back(static_cast<std::uint8_t>(e.data.size()));
        out.push_back(static_cast<std::uint8_t>(e.data.size() >> 8));
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

std::vector<std::uint8_t> archive_of(std::span<const NamedEntry> entries) {
    ArchiveWriter writer;
    for (const NamedEntry& e : entries) writer.add(e.name, e.data);
    return writer.bytes();
}

}  // namespace vh::fuzz
