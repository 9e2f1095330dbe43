// The archive reader on a file of fuzzed bytes: open, list, look up, read.
// Every answer is checked against the bytes of the file itself.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats/archive.hpp"
#include "support/check.hpp"
#include "support/memory_file.hpp"

namespace {

using namespace vh;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

bool is_open_error(const LoadError& e) {
    return e.message == "failed to fill whole buffer" || e.message == "expected a RESOURCE2xxx archive" ||
           e.message == "invalid archive entry count" || e.message == "archive directory extends beyond the file";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    auto archive = ResourceArchive::open(file.hold({data, size}));
    if (!archive) {
        FUZZ_CHECK(is_open_error(archive.error()));
        return 0;
    }
    FUZZ_CHECK(size >= 36 && std::memcmp(data, "RESOURCE2xxx", 12) == 0);
    FUZZ_CHECK(archive->file_size() == size && archive->directory_end() <= size);

    // The directory can always be walked once it fits in the file.
    auto entries = archive->entries();
    FUZZ_CHECK(entries.has_value());
    FUZZ_CHECK(entries->size() == (archive->directory_end() - 36) / 20);

    // The mission list follows from the directory.
    std::vector<std::string> expected;
    for (const ArchiveEntry& e : *entries) {
        const auto dot = e.name.rfind('.');
        if (dot == std::string::npos || !same_name(std::string_view(e.name).substr(dot + 1), "mis")) continue;
        std::string lower = e.name;
        std::transform(lower.begin(), lower.end(), lower.begin(), fold);
        expected.push_back(lower);
    }
    std::sort(expected.begin(), expected.end());
    const bool duplicates = std::adjacent_find(expected.begin(), expected.end()) != expected.end();
    auto missions = archive->mission_names();
    if (duplicates) {
        FUZZ_CHECK(!missions && missions.error().message == "duplicate mission names in the archive");
    } else {
        FUZZ_CHECK(missions && *missions == expected);
    }

    // Each name reads the first entry that carries it, or fails on its range.
    const std::size_t lookups = std::min<std::size_t>(entries->size(), 16);
    for (std::size_t i = 0; i < lookups; ++i) {
        const std::string& name = (*entries)[i].name;
        const auto first = std::find_if(entries->begin(), entries->end(),
                                        [&](const ArchiveEntry& e) { return same_name(e.name, name); });
        const ArchiveEntry& e = *first;
        const std::uint8_t* record = data + 36 + 20 * (first - entries->begin());
        FUZZ_CHECK(e.data_start == std::uint64_t{le32(record + 12)} + 20 && e.length == le32(record + 16));
        const bool in_range = e.data_start >= archive->directory_end() && e.length <= 0x2000000 &&
                              e.data_start + e.length <= size;
        auto bytes = archive->read_entry(name);
        if (!in_range) {
            FUZZ_CHECK(!bytes && bytes.error().message == "invalid archive entry range");
            continue;
        }
        FUZZ_CHECK(bytes && bytes->size() == e.length);
        FUZZ_CHECK(std::equal(bytes->begin(), bytes->end(), data + e.data_start));
    }

    // Many names in one walk answer as one lookup each: stored names as
    // they are (UTF-8 or not), folded alike or asked twice, and names that
    // no entry carries.
    std::vector<std::string_view> asked = {"thirteen.byte", ""};
    for (std::size_t i = 0; i < lookups; ++i) asked.push_back((*entries)[i].raw_name);
    for (std::size_t i = 0; i < lookups; ++i) asked.push_back((*entries)[i].name);
    auto each = archive->find_each(asked);
    FUZZ_CHECK(each && each->size() == asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const auto one = archive->find(asked[i]);
        const auto& answer = (*each)[i];
        FUZZ_CHECK(answer.has_value() == one.has_value());
        if (one) {
            FUZZ_CHECK(answer->data_start == one->data_start && answer->length == one->length &&
                       answer->raw_name == one->raw_name);
        } else {
            FUZZ_CHECK(answer.error() == one.error());
        }
    }

    // The mission listing says where each mission lies: what a lookup of
    // its name reads.
    auto listed = archive->missions();
    FUZZ_CHECK(listed.has_value() == missions.has_value());
    if (listed) {
        for (std::size_t i = 0; i < std::min<std::size_t>(listed->size(), 16); ++i) {
            const MissionEntry& m = (*listed)[i];
            FUZZ_CHECK(m.name == (*missions)[i]);
            FUZZ_CHECK(archive->read_data(m) == archive->read_entry(m.name));
        }
    }

    // A name that no entry can carry.
    auto missing = archive->read_entry("thirteen.byte");
    FUZZ_CHECK(!missing && missing.error().message == "thirteen.byte is missing from the archive");
    return 0;
}
