#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/load_error.hpp"
#include "formats/aircraft_model.hpp"
#include "formats/archive.hpp"

namespace vh {

// The most texture pixels one model may hold decoded (one byte each), far
// above anything a real helicopter needs: sixteen 4096 x 4096 textures.
inline constexpr std::uint64_t kTextureBudget = std::uint64_t{256} << 20;

// The textures of one model as it is assembled from its entries. Each
// stored block of the archive (data start and length) is decoded once,
// whichever names, materials and entries lead to it, and shared by all of
// them; the decoded pixels of all blocks together stay within a budget,
// checked from each texture's header before it is decoded.
class TextureTable {
public:
    explicit TextureTable(ResourceArchive& archive, std::uint64_t budget = kTextureBudget)
        : archive_(archive), budget_(budget) {}

    // The decoded texture of the entry `name`: the lookup's, read's and
    // decoder's errors unchanged, or "<name>: decoded textures would exceed
    // 256 MiB" when this texture would take the table past its budget.
    LoadResult<SharedTexture> texture(std::string_view name);

    // The textures of `names`, in their order, all found in one walk of
    // the archive's directory; fails with what texture() of the first name
    // that fails would give, as if they were asked for one by one.
    LoadResult<std::vector<SharedTexture>> textures(std::span<const std::string_view> names);

    ResourceArchive& archive() { return archive_; }
    // Decoded pixels held so far, and how many distinct blocks they came from.
    std::uint64_t decoded_pixels() const { return used_; }
    std::size_t decoded_blocks() const { return decoded_.size(); }

private:
    LoadResult<SharedTexture> texture_of(const ArchiveEntry& entry, std::string_view name);

    ResourceArchive& archive_;
    std::uint64_t budget_;
    std::uint64_t used_ = 0;
    std::map<std::pair<std::uint64_t, std::uint32_t>, SharedTexture> decoded_;
};

}  // namespace vh
