/*
 * Gathers named entries in memory, lays them out as one archive and saves it to disk. Each add
 * copies its data onto the end of a queue, and bytes() derives every offset from that queue, so it
 * can run again after further adds. Aliases hold an index into the queue, so entries must keep
 * their positions. File errors come back as text.
 */
#include "formats/archive_writer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/little_endian.hpp"
#include "core/verify.hpp"
#include "formats/archive_format.hpp"

namespace vh {
namespace fmt = archive_format;
std::array<std::uint8_t, 12> mask_entry_name(std::string_view name) {
    VH_VERIFY(name.size() <= fmt::kNameSize);
    std::array<std::uint8_t, 12> stored{};
    // The padding is masked too, so the name "A" is stored as B5 and then the plain mask bytes 91,
    // 2D, 6B, F4 and so on.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto b = i < name.size() ? static_cast<std::uint8_t>(name[i]) : std::uint8_t{0};
        stored[i] = b ^ fmt::name_mask_byte(i);
    }
    return stored;
}

void ArchiveWriter::add(std::string_view name, std::span<const std::uint8_t> data) {
    VH_VERIFY(name.size() <= fmt::kNameSize);
    entries_.push_back({std::string(name), {data.begin(), data.end()}, std::nullopt});
}

void ArchiveWriter::add_alias(std::string_view name, std::string_view target) {
    VH_VERIFY(name.size() <= fmt::kNameSize);
    // Aliases are passed over, so the index found belongs to an entry with its own block; among
    // equal names the first added wins.
    std::size_t owner = 0;
    while (owner < entries_.size() && (entries_[owner].name != target || entries_[owner].alias_of)) ++owner;
    VH_VERIFY(owner < entries_.size());
    entries_.push_back({std::string(name), {}, owner});
}

void ArchiveWriter::add(std::string_view name, std::string_view text) {
    add(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> ArchiveWriter::bytes() const {
    const std::size_t directory_end = fmt::kHeaderSize + fmt::kRecordSize * entries_.size();
    std::size_t total = directory_end;
    for (const Entry& e : entries_)
        if (!e.alias_of) total += fmt::kDataSkip + e.data.size();

    std::vector<std::uint8_t> out(total, 0);
    std::memcpy(out.data(), fmt::kMagic.data(), fmt::kMagic.size());
    le::store32(&out[12], static_cast<std::uint32_t>(entries_.size() + 1));

    std::size_t record = fmt::kHeaderSize;
    std::size_t block = directory_end;
    std::vector<std::size_t> blocks;  // where each entry's block begins
    blocks.reserve(entries_.size());
    for (const Entry& e : entries_) {
        const auto name = mask_entry_name(e.name);
        const Entry& owner = e.alias_of ? entries_[*e.alias_of] : e;
        // An owner precedes its aliases, so its offset is already listed. Entries of 5 and 3 bytes
        // give blocks at 76 and 101, with data at 96 and 121.
        blocks.push_back(e.alias_of ? blocks[*e.alias_of] : block);
        std::memcpy(out.data() + record, name.data(), name.size());
        le::store32(&out[record + 12], static_cast<std::uint32_t>(blocks.back()));
        le::store32(&out[record + 16], static_cast<std::uint32_t>(owner.data.size()));
        record += fmt::kRecordSize;
        if (e.alias_of) continue;
        // An empty entry still takes up its 20 skipped bytes.
        if (!e.data.empty()) std::memcpy(out.data() + block + fmt::kDataSkip, e.data.data(), e.data.size());
        block += fmt::kDataSkip + e.data.size();
    }
    return out;
}

std::expected<void, std::string> ArchiveWriter::write_file(const std::string& path) const {
    return write_bytes_file(path, bytes());
}

std::expected<void, std::string> write_bytes_file(const std::string& path,
                                                  std::span<const std::uint8_t> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::unexpected(path + ": " + std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose may change errno, so the cause of a short write is saved first. Closing flushes
    // buffered bytes and can itself fail.
    const int write_errno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) return std::unexpected(path + ": " + std::strerror(written ? errno : write_errno));
    return {};
}

}  // namespace vh
