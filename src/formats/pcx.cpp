#include "formats/pcx.hpp"

#include <algorithm>
#include <cstring>

#include "core/little_endian.hpp"
#include "core/magic.hpp"
#include "core/result.hpp"
#include "formats/lzp1.hpp"
#include "formats/lzp1_format.hpp"
#include "formats/pcx_format.hpp"
#include "formats/rgb_palette.hpp"

namespace vh {
namespace {

using namespace pcx_format;

// Header, palette marker and palette: the smallest entry worth decoding.
constexpr std::size_t kMinSize = kHeaderSize + 1 + kRgbPaletteSize;
constexpr std::uint32_t kMaxSide = 2048;  // rows and bytes per line

LoadError not_a_texture() { return LoadError::invalid("expected an indexed PCX texture"); }

// Expands the run-length data into exactly `size` bytes. Runs ignore rows:
// one may carry on from the end of a row into the next.
LoadResult<std::vector<std::uint8_t>> expand_runs(std::span<const std::uint8_t> data, std::size_t size) {
    // Two bytes make at most 63 pixels, so the buffer is sized by the data
    // there is: a short entry cannot take the 4 MiB its header may promise.
    std::vector<std::uint8_t> out;
    out.reserve(std::min(size, data.size() / 2 * 63 + data.size() % 2));
    std::size_t pos = 0;
    while (out.size() < size) {
        if (pos == data.size()) return std::unexpected(LoadError::invalid("truncated PCX texture"));
        std::uint8_t value = data[pos++];
        std::size_t count = 1;
        if (value >= 0xC0) {
            if (pos == data.size()) return std::unexpected(LoadError::invalid("truncated PCX run"));
            count = value & 0x3F;
            if (count == 0) return std::unexpected(LoadError::invalid("invalid PCX run"));
            value = data[pos++];
        }
        if (count > size - out.size()) return std::unexpected(LoadError::invalid("invalid PCX run"));
        out.insert(out.end(), count, value);
    }
    return out;
}

struct PcxShape {
    std::uint32_t width, height, stride;
};

// The header checks of a PCX texture (not LZP1), in the order the decoder
// makes them, and the picture's shape.
LoadResult<PcxShape> read_shape(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMinSize || !has_magic(bytes, kSignature) || bytes[kPlanesField] != 1)
        return std::unexpected(not_a_texture());

    const std::uint32_t xmin = le::load16(bytes, kXMinField);
    const std::uint32_t ymin = le::load16(bytes, kYMinField);
    const std::uint32_t xmax = le::load16(bytes, kXMaxField);
    const std::uint32_t ymax = le::load16(bytes, kYMaxField);
    const std::uint32_t width = xmax + 1 >= xmin ? xmax + 1 - xmin : 0;
    const std::uint32_t height = ymax + 1 >= ymin ? ymax + 1 - ymin : 0;
    const std::uint32_t stride = le::load16(bytes, kStrideField);
    const std::size_t marker = bytes.size() - kRgbPaletteSize - 1;
    if (height > kMaxSide || stride > kMaxSide || ymax < ymin || width == 0 || width > stride ||
        bytes[marker] != kPaletteMarker) {
        return std::unexpected(LoadError::invalid("invalid PCX dimensions or palette"));
    }
    return PcxShape{width, height, stride};
}

}  // namespace

LoadResult<std::uint64_t> texture_pixel_count(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return std::unexpected(not_a_texture());
    if (has_magic(bytes, lzp1_format::kMagic)) return lzp1_pixel_count(bytes);
    const PcxShape shape = VH_TRY(read_shape(bytes));
    return std::uint64_t{shape.width} * shape.height;
}

LoadResult<IndexedImage> decode_texture(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return std::unexpected(not_a_texture());
    if (has_magic(bytes, lzp1_format::kMagic)) return decode_lzp1(bytes);
    const auto [width, height, stride] = VH_TRY(read_shape(bytes));
    const std::size_t marker = bytes.size() - kRgbPaletteSize - 1;

    const std::vector<std::uint8_t> rows =
        VH_TRY(expand_runs(bytes.subspan(kHeaderSize, marker - kHeaderSize), std::size_t{height} * stride));

    IndexedImage image;
    image.width = width;
    image.height = height;
    image.palette = read_rgb_palette(bytes.data() + bytes.size() - kRgbPaletteSize);
    // Each stored row holds `stride` bytes; the picture is the first `width`.
    image.pixels.resize(std::size_t{width} * height);
    for (std::size_t y = 0; y < height; ++y) {
        std::memcpy(image.pixels.data() + y * width, rows.data() + y * stride, width);
    }
    return image;
}
}  // namespace vh
