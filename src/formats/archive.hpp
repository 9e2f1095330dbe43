#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_read.hpp"
#include "core/load_error.hpp"

namespace vh {

// One decoded directory entry.
struct ArchiveEntry {
    std::string name;          // at most 12 bytes; empty when not valid UTF-8
    std::uint64_t data_start;  // stored offset + 20
    std::uint32_t length;
    std::string raw_name;      // the decoded bytes as stored, whatever they are (for tools that list)
};

// A mission entry as the listing found it: its name lowercased, and where
// its data lies.
struct MissionEntry {
    std::string name;
    std::uint64_t data_start;
    std::uint32_t length;
};

// An open RESOURCE.RES. It keeps no copy of the directory: every lookup
// re-reads it from the file, walking the entries in file order. The walk
// reads the directory in large blocks, so a lookup costs a scan of the
// directory's bytes in memory, not a system call per entry. A caller with
// many names asks for them together (find_each), and the mission listing
// says where each mission lies, so that no caller walks the directory once
// per name: that would grow with the square of the archive's size. Owns
// the file and closes it when it goes away.
class ResourceArchive {
public:
    static LoadResult<ResourceArchive> open(const std::string& path);

    // The first entry whose name equals `name` under ASCII case folding,
    // without reading its data; fails as read_entry does for a missing name.
    LoadResult<ArchiveEntry> find(std::string_view name);

    // What find answers for each of `names`, in their order, from one walk
    // of the directory for all of them. Only a failure to read the
    // directory fails the whole call.
    LoadResult<std::vector<LoadResult<ArchiveEntry>>> find_each(std::span<const std::string_view> names);

    // The bytes of the first entry whose name equals `name` under ASCII case
    // folding. `name` is a byte string.
    LoadResult<std::vector<std::uint8_t>> read_entry(std::string_view name);

    // Names of the .mis entries, lowercased and sorted; fails on duplicates.
    LoadResult<std::vector<std::string>> mission_names();

    // The same list with where each mission's data lies. As no two mission
    // names are equal, each is the one entry that a lookup of its name
    // finds: read_data of it gives what read_entry of the name gives.
    LoadResult<std::vector<MissionEntry>> missions();

    // Hands every directory entry to `visit` in file order, one at a time,
    // until `visit` returns true; memory stays the same however long the
    // directory is (for tools that list an archive).
    LoadResult<void> visit_entries(const std::function<bool(const ArchiveEntry&)>& visit);

    // Every directory entry in file order, collected (for small archives).
    LoadResult<std::vector<ArchiveEntry>> entries();

    // The bytes of one entry of entries(), after the same range check as
    // read_entry: reaches entries that a lookup by name never finds (a
    // later duplicate, a name that is not UTF-8).
    LoadResult<std::vector<std::uint8_t>> read_data(const ArchiveEntry& entry);
    LoadResult<std::vector<std::uint8_t>> read_data(const MissionEntry& mission);

    std::uint64_t file_size() const { return file_size_; }
    std::uint64_t directory_end() const { return directory_end_; }

private:
    explicit ResourceArchive(ReadOnlyFile file) : file_(std::move(file)) {}

    LoadResult<std::vector<std::uint8_t>> read_range(std::uint64_t data_start, std::uint32_t length);

    LoadResult<void> seek(std::uint64_t offset);
    LoadResult<void> read_exact(std::uint8_t* out, std::size_t n);
    // Walks the directory in file order, handing `visit` each stored 20-byte
    // record; `visit` returns true to stop.
    template <class Visit>
    LoadResult<void> walk(Visit&& visit);

    ReadOnlyFile file_;
    std::uint64_t file_size_ = 0;
    std::uint64_t directory_end_ = 0;
};

// True when `a` equals `b` byte for byte after folding ASCII A-Z.
bool equal_ascii_nocase(std::string_view a, std::string_view b);

// Lowers ASCII A-Z; every other byte is unchanged.
std::string ascii_lower(std::string_view s);

}  // namespace vh
