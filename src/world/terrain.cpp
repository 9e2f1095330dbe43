/*
 * Loads a map of heights and a map of palette colours from the archive and samples them as ground
 * that repeats without end. load() checks that the two layers have the same shape, and the
 * constructor verifies their sizes, so sample() can index them without a check of its own.
 * digest() sums up the contents, by which a flight record is matched to its terrain.
 */
#include "world/terrain.hpp"

#include <cmath>
#include <utility>

#include "core/digest.hpp"
#include "core/numeric.hpp"
#include "core/result.hpp"
#include "core/verify.hpp"
#include "formats/archive.hpp"
#include "formats/lzp1.hpp"

namespace vh {
namespace {

constexpr const char* kColourEntry = "C1M3_C.PCX";
constexpr const char* kHeightEntry = "C1M3_D.PCX";

// Reads one layer and decodes it; the entry's bytes go away on return.
LoadResult<IndexedImage> read_layer(ResourceArchive& archive, const char* name) {
    const std::vector<std::uint8_t> bytes = VH_TRY(archive.read_entry(name));
    return decode_lzp1(bytes);
}

// Rounds down below zero too: -0.5 gives -1, where a plain cast would give 0 and make the cell at
// zero twice as wide.
std::int64_t floor_to_int(float v) { return saturating_cast<std::int64_t>(std::floor(v)); }

}  // namespace

TextResult<Terrain> Terrain::load(const std::string& archive_path) {
    ResourceArchive archive = VH_TRY_WITH(ResourceArchive::open(archive_path), prefixed(archive_path));
    IndexedImage colour = VH_TRY_WITH(read_layer(archive, kColourEntry), prefixed(archive_path));
    IndexedImage height = VH_TRY_WITH(read_layer(archive, kHeightEntry), prefixed(archive_path));
    // Comparing pixel counts would not do: 256 by 512 and 512 by 256 hold equally many, but their
    // rows would not line up.
    if (colour.width != height.width || colour.height != height.height)
        return std::unexpected(archive_path + ": terrain layers have different dimensions");
    return Terrain(colour.width, colour.height, std::move(height.pixels), std::move(colour.pixels), colour.palette);
}

Terrain::Terrain(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> heights,
                 std::vector<std::uint8_t> colours, const std::array<std::uint32_t, 256>& palette)
    : width_(width),
      height_(height),
      heights_(std::move(heights)),
      colours_(std::move(colours)),
      palette_(palette) {
    // Sampling relies on this: every wrapped position indexes both layers.
    const std::uint64_t n = std::uint64_t{width} * height;
    // The product is taken in 64 bits, since 65536 by 65536 would wrap to 0 in 32.
    VH_VERIFY(n != 0 && heights_.size() == n && colours_.size() == n);
    cells_.resize(heights_.size());
    // Height sits in the low byte and colour in the high one: 0x12 and 0x34 give 0x3412.
    for (std::size_t i = 0; i < heights_.size(); ++i)
        cells_[i] = static_cast<std::uint16_t>(heights_[i] | colours_[i] << 8);
}

TerrainSample Terrain::sample(float x, float z) const {
    // In a map 1024 wide, x = -0.5 falls in column 1023.
    const std::uint64_t column = wrap_index(floor_to_int(x), width_);
    const std::uint64_t row = wrap_index(floor_to_int(z), height_);
    const std::size_t index = column + row * width_;
    return {static_cast<float>(heights_[index]) * kHeightScale, palette_[colours_[index]]};
}

std::uint64_t Terrain::digest() const {
    // The order of the parts is fixed, as another order would give another value and old records
    // would no longer match. cells_ is left out because it follows from the two layers.
    Digest d;
    d.add(width_).add(height_).add(heights_).add(colours_);
    for (const std::uint32_t colour : palette_) d.add(colour);
    return d.value();
}

}  // namespace vh
