// Differential: whatever image our LZP1 encoder writes, with whatever code
// width and palette placement, the decoder gives back the same pixels and
// palette.
#include <array>
#include <cstdint>
#include <vector>

#include "formats/lzp1.hpp"
#include "formats/lzp1_writer.hpp"
#include "support/check.hpp"
#include "support/input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vh::fuzz::FuzzInput in({data, size});
    const std::uint8_t settings = in.u8();
    vh::IndexedImage image;
    image.width = 1 + in.u16() % 256;
    image.height = 1 + in.u16() % 256;
    std::array<std::uint32_t, 256> other_palette{};
    std::uint32_t colour = in.u32();
    for (std::size_t k = 0; k < 256; ++k) {
        colour = colour * 1664525u + 1013904223u;
        image.palette[k] = colour >> 8;
        other_palette[k] = ~image.palette[k] & 0xFFFFFF;
    }
    // The pixels repeat the rest of the input, so long inputs make long
    // matches and fill the dictionary. Small images keep each run fast.
    const auto pattern = in.rest();
    const std::size_t n = std::size_t{image.width} * image.height;
    if (n > 1 << 14) return -1;
    image.pixels.resize(n);
    for (std::size_t i = 0; i < n; ++i) image.pixels[i] = pattern.empty() ? 0 : pattern[i % pattern.size()];

    vh::Lzp1WriteOptions options;
    options.max_code_width = 9 + (settings & 7) % 5;
    options.clear_when_full = (settings & 0x08) != 0;
    if (settings & 0x10) options.header_palette = other_palette;

    const std::vector<std::uint8_t> file = vh::encode_lzp1(image, options);
    auto decoded = vh::decode_lzp1(file);
    FUZZ_CHECK(decoded.has_value());
    FUZZ_CHECK(*decoded == image);
    return 0;
}
