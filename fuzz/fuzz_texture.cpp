// The texture decoder (PCX, or LZP1 by its magic) on fuzzed bytes.
#include <cstdint>
#include <cstring>
#include <span>

#include "core/little_endian.hpp"
#include "formats/pcx.hpp"
#include "support/check.hpp"
#include "support/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = vh::decode_texture(std::span(data, size));
    if (!image) {
        FUZZ_CHECK(image.error().kind == vh::LoadErrorKind::InvalidData && vh::fuzz::is_model_error(image.error().message));
        return 0;
    }
    FUZZ_CHECK(image->pixels.size() == std::uint64_t{image->width} * image->height && !image->pixels.empty());
    if (std::memcmp(data, "LZP1", 4) != 0) {
        // A PCX: the header's sizes, at most 2048 rows, rows no longer than
        // the stored stride of at most 2048 bytes.
        const std::uint32_t stride = vh::le::load16(data + 66);
        FUZZ_CHECK(image->height <= 2048 && image->width <= stride && stride <= 2048);
        FUZZ_CHECK(size >= 897 && data[size - 769] == 12);
        const std::uint8_t* rgb = data + size - 768;
        for (std::size_t i = 0; i < 256; ++i)
            FUZZ_CHECK(image->palette[i] == (std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2]));
    }
    return 0;
}
