/*
 * Finds textures in the archive, decodes a stored block at its first use and hands out the kept
 * result afterwards. Single and batch lookups both end in texture_of, which holds the cache check
 * and the pixel budget.
 */
#include "formats/texture_table.hpp"

#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/utf8.hpp"
#include "formats/pcx.hpp"

namespace vh {
namespace {

// The budget as a reader sees it: "256 MiB", or bytes when it is not whole MiB.
std::string budget_text(std::uint64_t budget) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    return budget % kMiB == 0 ? std::to_string(budget / kMiB) + " MiB" : std::to_string(budget) + " bytes";
}

}  // namespace

LoadResult<SharedTexture> TextureTable::texture(std::string_view name) {
    return texture_of(VH_TRY(archive_.find(name)), name);
}

LoadResult<std::vector<SharedTexture>> TextureTable::textures(std::span<const std::string_view> names) {
    const std::vector<LoadResult<ArchiveEntry>> entries = VH_TRY(archive_.find_each(names));
    std::vector<SharedTexture> found;
    found.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Lookup errors wait their turn, so an earlier name that fails to decode is reported
        // before a later name that was not found.
        if (!entries[i]) return std::unexpected(entries[i].error());
        found.push_back(VH_TRY(texture_of(*entries[i], names[i])));
    }
    return found;
}

LoadResult<SharedTexture> TextureTable::texture_of(const ArchiveEntry& entry, std::string_view name) {
    const std::pair key{entry.data_start, entry.length};
    if (const auto known = decoded_.find(key); known != decoded_.end()) return known->second;

    const std::vector<std::uint8_t> bytes = VH_TRY(archive_.read_data(entry));
    const std::uint64_t pixels = VH_TRY(texture_pixel_count(bytes));
    // used_ never exceeds budget_, so the subtraction cannot wrap, as adding a huge pixel count to
    // used_ could.
    if (pixels > budget_ - used_) {
        return std::unexpected(
            LoadError::invalid(utf8_lossy(name) + ": decoded textures would exceed " + budget_text(budget_)));
    }
    SharedTexture decoded = VH_TRY(decode_texture(bytes));
    // Charged only after a successful decode, so a failure leaves the table as it was.
    used_ += pixels;
    decoded_.emplace(key, decoded);
    return decoded;
}

}  // namespace vh
