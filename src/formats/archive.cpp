#include "formats/archive.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/little_endian.hpp"
#include "core/magic.hpp"
#include "core/result.hpp"
#include "core/utf8.hpp"
#include "formats/archive_format.hpp"

namespace vh {
namespace fmt = archive_format;
namespace {

LoadError os_error(int err) { return {LoadErrorKind::Os, std::strerror(err)}; }

// A FIFO or a device as the archive is refused when it is opened; waiting
// on one would hang the program before it says anything.
LoadError open_error(const FileReadError& e) {
    if (e.kind == FileReadError::Kind::NotRegularFile) return {LoadErrorKind::Os, "not a regular file"};
    return os_error(e.os_error);
}

// The directory is read this many records at a time (64 KiB less a few
// bytes): one read per block instead of one per entry.
constexpr std::size_t kBlockRecords = 65536 / fmt::kRecordSize;

// The stored name bytes of a record, unmasked, up to the first zero.
std::string_view decode_name(const std::uint8_t* record, char (&name)[fmt::kNameSize]) {
    std::size_t len = 0;
    while (len < fmt::kNameSize) {
        name[len] = static_cast<char>(record[len] ^ fmt::name_mask_byte(len));
        if (name[len] == '\0') break;
        ++len;
    }
    return {name, len};
}

// Whether a record whose decoded bytes are `stored` answers a lookup of
// `wanted`. A stored name that is not UTF-8 counts as the empty name; the
// UTF-8 check runs only once the bytes already match.
bool name_matches(std::string_view stored, std::string_view wanted) {
    if (wanted.empty()) return stored.empty() || !is_valid_utf8(stored);
    return equal_ascii_nocase(stored, wanted) && is_valid_utf8(stored);
}

ArchiveEntry decode_entry(const std::uint8_t* record) {
    char name[fmt::kNameSize];
    const std::string_view decoded = decode_name(record, name);
    ArchiveEntry e;
    if (is_valid_utf8(decoded)) e.name.assign(decoded);
    e.raw_name.assign(decoded);
    e.data_start = std::uint64_t{le::load32(record + 12)} + fmt::kDataSkip;
    e.length = le::load32(record + 16);
    return e;
}

LoadError missing_entry(std::string_view name) {
    return LoadError::invalid(utf8_lossy(name) + " is missing from the archive");
}

// What a stored name answers to: its bytes with ASCII A-Z lowered, or the
// empty name when they are not UTF-8. A lookup matches the records whose
// key equals its name lowered (name_matches, as one key).
std::string lookup_key(std::string_view stored) {
    return is_valid_utf8(stored) ? ascii_lower(stored) : std::string();
}

bool is_mission_name(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && equal_ascii_nocase(name.substr(dot + 1), "mis");
}

}  // namespace

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

LoadResult<ResourceArchive> ResourceArchive::open(const std::string& path) {
    // From here on the archive owns the file and closes it on every path.
    ResourceArchive archive(VH_TRY_WITH(ReadOnlyFile::open(path), open_error));
    archive.file_size_ = VH_TRY_WITH(archive.file_.size(), os_error);

    std::uint8_t header[fmt::kHeaderSize];
    VH_TRY(archive.read_exact(header, sizeof header));
    if (!has_magic(header, fmt::kMagic))
        return std::unexpected(LoadError::invalid("expected a RESOURCE2xxx archive"));
    const std::uint32_t records = le::load32(header + 12);
    if (records == 0) return std::unexpected(LoadError::invalid("invalid archive entry count"));
    archive.directory_end_ = fmt::kHeaderSize + fmt::kRecordSize * std::uint64_t{records - 1};
    if (archive.directory_end_ > archive.file_size_)
        return std::unexpected(LoadError::invalid("archive directory extends beyond the file"));
    return archive;
}

LoadResult<void> ResourceArchive::seek(std::uint64_t offset) {
    VH_TRY_WITH(file_.seek(offset), os_error);
    return {};
}

LoadResult<void> ResourceArchive::read_exact(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        const std::size_t got = VH_TRY_WITH(file_.read_some(out, n), os_error);
        if (got == 0) return std::unexpected(LoadError{LoadErrorKind::UnexpectedEof, "failed to fill whole buffer"});
        out += got;
        n -= got;
    }
    return {};
}

template <class Visit>
LoadResult<void> ResourceArchive::walk(Visit&& visit) {
    const std::uint64_t count = (directory_end_ - fmt::kHeaderSize) / fmt::kRecordSize;
    if (count == 0) return {};
    // A buffer of the walk's own: a visitor may read entries or look up
    // names (another walk) before this one goes on, so the file position is
    // set again before every block.
    const std::size_t block_records = static_cast<std::size_t>(std::min<std::uint64_t>(count, kBlockRecords));
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(block_records * fmt::kRecordSize);
    for (std::uint64_t done = 0; done < count;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, block_records));
        VH_TRY(seek(fmt::kHeaderSize + done * fmt::kRecordSize));
        VH_TRY(read_exact(block.get(), n * fmt::kRecordSize));
        for (std::size_t i = 0; i < n; ++i) {
            if (visit(block.get() + i * fmt::kRecordSize)) return {};
        }
        done += n;
    }
    return {};
}

LoadResult<ArchiveEntry> ResourceArchive::find(std::string_view name) {
    std::optional<ArchiveEntry> found;
    VH_TRY(walk([&](const std::uint8_t* record) {
        char stored[fmt::kNameSize];
        if (!name_matches(decode_name(record, stored), name)) return false;
        found = decode_entry(record);
        return true;
    }));
    if (!found) return std::unexpected(missing_entry(name));
    return *std::move(found);
}

LoadResult<std::vector<LoadResult<ArchiveEntry>>> ResourceArchive::find_each(std::span<const std::string_view> names) {
    // Names that fold alike share one answer, kept at the first of them.
    std::unordered_map<std::string, std::size_t> first_asking;
    std::vector<std::size_t> answer_at(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        answer_at[i] = i;
        // A name longer than any stored one never matches.
        if (names[i].size() > fmt::kNameSize) continue;
        answer_at[i] = first_asking.try_emplace(ascii_lower(names[i]), i).first->second;
    }

    std::vector<std::optional<ArchiveEntry>> found(names.size());
    std::size_t open = first_asking.size();
    if (open > 0) {
        VH_TRY(walk([&](const std::uint8_t* record) {
            char stored[fmt::kNameSize];
            const auto asking = first_asking.find(lookup_key(decode_name(record, stored)));
            if (asking == first_asking.end() || found[asking->second]) return false;
            // The first record of a name wins, as in a lookup of that name.
            found[asking->second] = decode_entry(record);
            return --open == 0;
        }));
    }

    std::vector<LoadResult<ArchiveEntry>> answers;
    answers.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (const auto& entry = found[answer_at[i]]) {
            answers.emplace_back(*entry);
        } else {
            answers.emplace_back(std::unexpected(missing_entry(names[i])));
        }
    }
    return answers;
}

LoadResult<std::vector<std::uint8_t>> ResourceArchive::read_entry(std::string_view name) {
    const ArchiveEntry entry = VH_TRY(find(name));
    return read_data(entry);
}

LoadResult<std::vector<std::uint8_t>> ResourceArchive::read_data(const ArchiveEntry& e) {
    return read_range(e.data_start, e.length);
}

LoadResult<std::vector<std::uint8_t>> ResourceArchive::read_data(const MissionEntry& mission) {
    return read_range(mission.data_start, mission.length);
}

LoadResult<std::vector<std::uint8_t>> ResourceArchive::read_range(std::uint64_t data_start, std::uint32_t length) {
    if (data_start < directory_end_ || length > fmt::kMaxEntryLength || data_start + length > file_size_)
        return std::unexpected(LoadError::invalid("invalid archive entry range"));

    VH_TRY(seek(data_start));
    std::vector<std::uint8_t> bytes(length);
    VH_TRY(read_exact(bytes.data(), bytes.size()));
    return bytes;
}

LoadResult<std::vector<MissionEntry>> ResourceArchive::missions() {
    std::vector<MissionEntry> missions;
    VH_TRY(walk([&](const std::uint8_t* record) {
        char stored[fmt::kNameSize];
        const std::string_view name = decode_name(record, stored);
        if (is_mission_name(name) && is_valid_utf8(name)) {
            const ArchiveEntry entry = decode_entry(record);
            missions.push_back({ascii_lower(name), entry.data_start, entry.length});
        }
        return false;
    }));
    const auto by_name = [](const MissionEntry& a, const MissionEntry& b) { return a.name < b.name; };
    std::sort(missions.begin(), missions.end(), by_name);
    const auto same_name = [](const MissionEntry& a, const MissionEntry& b) { return a.name == b.name; };
    if (std::adjacent_find(missions.begin(), missions.end(), same_name) != missions.end())
        return std::unexpected(LoadError::invalid("duplicate mission names in the archive"));
    return missions;
}

LoadResult<std::vector<std::string>> ResourceArchive::mission_names() {
    std::vector<MissionEntry> missions_found = VH_TRY(missions());
    std::vector<std::string> names;
    names.reserve(missions_found.size());
    for (MissionEntry& mission : missions_found) names.push_back(std::move(mission.name));
    return names;
}

LoadResult<void> ResourceArchive::visit_entries(const std::function<bool(const ArchiveEntry&)>& visit) {
    return walk([&](const std::uint8_t* record) { return visit(decode_entry(record)); });
}

LoadResult<std::vector<ArchiveEntry>> ResourceArchive::entries() {
    std::vector<ArchiveEntry> all;
    VH_TRY(visit_entries([&](const ArchiveEntry& e) {
        all.push_back(e);
        return false;
    }));
    return all;
}

}  // namespace vh
