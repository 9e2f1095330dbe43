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
    const ArchiveEntry entry = VH_TRY(archive_.find(name));
    const std::pair key{entry.data_start, entry.length};
    if (const auto known = decoded_.find(key); known != decoded_.end()) return known->second;

    const std::vector<std::uint8_t> bytes = VH_TRY(archive_.read_data(entry));
    const std::uint64_t pixels = VH_TRY(texture_pixel_count(bytes));
    if (pixels > budget_ - used_) {
        return std::unexpected(
            LoadError::invalid(utf8_lossy(name) + ": decoded textures would exceed " + budget_text(budget_)));
    }
    SharedTexture decoded = VH_TRY(decode_texture(bytes));
    used_ += pixels;
    decoded_.emplace(key, decoded);
    return decoded;
}

}  // namespace vh
