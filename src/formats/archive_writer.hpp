#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vh {

// Builds RESOURCE2xxx archives: the header, the masked directory, and each
// entry's data after its 20 skipped bytes, in the order entries were added.
// Used by the tests and the demo-data builder; the program only reads.
class ArchiveWriter {
public:
    // `name` is at most 12 bytes (longer names are a programming error).
    void add(std::string_view name, std::span<const std::uint8_t> data);
    void add(std::string_view name, std::string_view text);
    // A directory entry that points at the data of the earlier entry called
    // `target` (exactly that name): one stored block named twice.
    void add_alias(std::string_view name, std::string_view target);

    // The whole archive file.
    std::vector<std::uint8_t> bytes() const;

    // Writes bytes() to `path`; the error is the system's description.
    std::expected<void, std::string> write_file(const std::string& path) const;

private:
    struct Entry {
        std::string name;
        std::vector<std::uint8_t> data;
        std::optional<std::size_t> alias_of;  // index of the entry whose data this one names
    };
    std::vector<Entry> entries_;
};

// The 12 stored bytes of a directory name: zero-padded, then masked.
std::array<std::uint8_t, 12> mask_entry_name(std::string_view name);

// Writes `bytes` to `path` (creating or truncating it).
std::expected<void, std::string> write_bytes_file(const std::string& path,
                                                  std::span<const std::uint8_t> bytes);

}  // namespace vh
