/*
 * Encodes an indexed image as a run-length PCX: a 128-byte header, the packed rows, then the
 * palette. encode_pcx checks that the sizes fit the header before writing, and passes each padded
 * row to encode_row separately, which is what keeps runs inside a row.
 */
#include "formats/pcx_writer.hpp"

#include <algorithm>

#include "core/little_endian.hpp"
#include "core/verify.hpp"
#include "formats/pcx_format.hpp"
#include "formats/rgb_palette.hpp"

namespace vh {
namespace {

using namespace pcx_format;

// Appends one row: runs of up to 63 equal bytes; a single byte below 0xC0
// stands for itself, anything else needs a run header.
void encode_row(std::vector<std::uint8_t>& out, const std::uint8_t* row, std::size_t n) {
    // The run header has six bits for the count, hence the limit of 63. Five bytes of 7 become C5
    // 07, a lone C5 becomes C1 C5, and a lone 07 stays as it is.
    for (std::size_t i = 0; i < n;) {
        std::size_t run = 1;
        while (i + run < n && run < 63 && row[i + run] == row[i]) ++run;
        if (run > 1 || row[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        out.push_back(row[i]);
        i += run;
    }
}

}  // namespace

std::vector<std::uint8_t> encode_pcx(const IndexedImage& image, const PcxWriteOptions& options) {
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    const std::uint32_t stride = options.stride.value_or(static_cast<std::uint16_t>((width + 1) & ~1u));
    // The image must fit a PCX file.
    VH_VERIFY(image.pixels.size() == std::size_t{width} * height && width != 0 && height != 0);
    VH_VERIFY(options.xmin + width - 1 <= 0xFFFF && options.ymin + height - 1 <= 0xFFFF);
    // decode_texture is stricter and rejects a height or stride above 2048.
    VH_VERIFY(stride >= width && stride <= 0xFFFF);

    std::vector<std::uint8_t> out(kHeaderSize, 0);
    std::copy(kSignature.begin(), kSignature.end(), out.begin());
    le::store16(&out[kXMinField], options.xmin);
    le::store16(&out[kYMinField], options.ymin);
    le::store16(&out[kXMaxField], options.xmin + width - 1);
    le::store16(&out[kYMaxField], options.ymin + height - 1);
    le::store16(&out[12], 72);  // resolution, informative only
    le::store16(&out[14], 72);
    out[kPlanesField] = 1;
    le::store16(&out[kStrideField], stride);
    le::store16(&out[68], 1);  // palette type: colour

    // Only the first `width` bytes are overwritten for each row, so the padding stays 0
    // throughout.
    std::vector<std::uint8_t> row(stride, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::copy_n(image.pixels.begin() + std::ptrdiff_t(std::size_t{y} * width), width, row.begin());
        encode_row(out, row.data(), row.size());
    }

    // Nothing may follow the palette, because decode_texture finds this marker by counting back
    // from the end.
    out.push_back(kPaletteMarker);
    append_rgb_palette(out, image.palette);
    return out;
}

}  // namespace vh
