#include "formats/archive.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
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

ArchiveEntry decode_entry(const std::uint8_t* record) {
    char name[fmt::kNameSize];
    std::size_t len = 0;
    while (len < fmt::kNameSize) {
        name[len] = static_cast<char>(record[len] ^ fmt::name_mask_byte(len));
        if (name[len] == '\0') break;
        ++len;
    }
    ArchiveEntry e;
    std::string_view decoded(name, len);
    if (is_valid_utf8(decoded)) e.name.assign(decoded);
    e.raw_name.assign(decoded);
    e.data_start = std::uint64_t{le::load32(record + 12)} + fmt::kDataSkip;
    e.length = le::load32(record + 16);
    return e;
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
    ResourceArchive archive(VH_TRY_WITH(ReadOnlyFile::open(path), os_error));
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
    VH_TRY(seek(fmt::kHeaderSize));
    const std::uint64_t count = (directory_end_ - fmt::kHeaderSize) / fmt::kRecordSize;
    std::uint8_t record[fmt::kRecordSize];
    for (std::uint64_t i = 0; i < count; ++i) {
        VH_TRY(read_exact(record, sizeof record));
        if (visit(decode_entry(record))) break;
    }
    return {};
}

LoadResult<std::vector<std::uint8_t>> ResourceArchive::read_entry(std::string_view name) {
    std::optional<ArchiveEntry> found;
    VH_TRY(walk([&](ArchiveEntry&& e) {
        if (!equal_ascii_nocase(e.name, name)) return false;
        found = std::move(e);
        return true;
    }));
    if (!found) return std::unexpected(LoadError::invalid(utf8_lossy(name) + " is missing from the archive"));

    return read_data(*found);
}

LoadResult<std::vector<std::uint8_t>> ResourceArchive::read_data(const ArchiveEntry& e) {
    if (e.data_start < directory_end_ || e.length > fmt::kMaxEntryLength ||
        e.data_start + e.length > file_size_)
        return std::unexpected(LoadError::invalid("invalid archive entry range"));

    VH_TRY(seek(e.data_start));
    std::vector<std::uint8_t> bytes(e.length);
    VH_TRY(read_exact(bytes.data(), bytes.size()));
    return bytes;
}

LoadResult<std::vector<std::string>> ResourceArchive::mission_names() {
    std::vector<std::string> names;
    VH_TRY(walk([&](ArchiveEntry&& e) {
        if (is_mission_name(e.name)) names.push_back(ascii_lower(e.name));
        return false;
    }));
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end())
        return std::unexpected(LoadError::invalid("duplicate mission names in the archive"));
    return names;
}

LoadResult<std::vector<ArchiveEntry>> ResourceArchive::entries() {
    std::vector<ArchiveEntry> all;
    VH_TRY(walk([&](ArchiveEntry&& e) {
        all.push_back(std::move(e));
        return false;
    }));
    return all;
}

}  // namespace vh
