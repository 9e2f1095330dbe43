// LZP1 decoding of a 1024 x 1024 terrain layer, measured against the GIF
// library decoding the very same LZW code stream from a GIF in memory.
// Throughput is in bytes of pixels per second.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "formats/lzp1.hpp"
#include "formats/lzp1_writer.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The edge of the square layers in pixels. The GIF header below splits it into low and high bytes,
// 0 and 4 for 1024, so it has to fit in 16 bits.
constexpr std::uint32_t kSize = 1024;

// Rolling land: octaves of smoothly interpolated random values, which
// compresses about as well as a real height layer.
Bytes height_layer() {
    // The fixed seed gives every run in one build the same layer, so timings can be compared
    // between runs.
    std::mt19937 random(2024);
    std::vector<float> sum(kSize * kSize, 0.0f);
    float amplitude = 1.0f;
    // Seven octaves, with cells from 256 down to 4 pixels, each half as strong as the one before:
    // broad hills first, fine roughness last.
    for (std::uint32_t cell = 256; cell >= 4; cell /= 2, amplitude *= 0.5f) {
        const std::uint32_t grid = kSize / cell;
        std::vector<float> value(grid * grid);
        for (float& v : value) v = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        for (std::uint32_t y = 0; y < kSize; ++y) {
            for (std::uint32_t x = 0; x < kSize; ++x) {
                const std::uint32_t gx = x / cell, gy = y / cell;
                const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
                // Indices wrap at the grid's edge, so the last cell blends towards the first value
                // and gx + 1 never reads past the end.
                auto at = [&](std::uint32_t i, std::uint32_t j) { return value[i % grid + j % grid * grid]; };
                const float top = at(gx, gy) + (at(gx + 1, gy) - at(gx, gy)) * fx;
                const float bottom = at(gx, gy + 1) + (at(gx + 1, gy + 1) - at(gx, gy + 1)) * fx;
                sum[x + y * kSize] += amplitude * (top + (bottom - top) * fy);
            }
        }
    }
    // Stretches the sum over the full byte range: the lowest point becomes 0 and the highest 255.
    const auto [lo, hi] = std::minmax_element(sum.begin(), sum.end());
    Bytes out(sum.size());
    for (std::size_t i = 0; i < sum.size(); ++i)
        out[i] = static_cast<std::uint8_t>(std::lround((sum[i] - *lo) / (*hi - *lo) * 255.0f));
    return out;
}

// Colours follow the height in bands of eight shades, with a little grain.
Bytes colour_layer(const Bytes& heights) {
    std::mt19937 random(7);
    Bytes out(heights.size());
    // Height 200 is in band 6, which starts at 48; its remainder 8 adds 1 and the grain 0 or 1,
    // giving 49 or 50. The largest possible result is 60.
    for (std::size_t i = 0; i < heights.size(); ++i)
        out[i] = static_cast<std::uint8_t>(heights[i] / 32 * 8 + (heights[i] % 32) / 8 + static_cast<int>(random() % 2));
    return out;
}

Bytes lzp1_file(const Bytes& pixels, int max_code_width) {
    vh::Lzp1WriteOptions options;
    options.max_code_width = max_code_width;
    Bytes file = vh::lzp1_header(kSize, kSize, {});
    const Bytes codes = vh::encode_lzp1_codes(pixels, options);
    file.insert(file.end(), codes.begin(), codes.end());
    return file;
}

// A GIF holding `codes`, an LZW stream with 8-bit literals.
Bytes gif_file(const Bytes& codes) {
    // Signature, then width and height with the low byte first. 0xF7 announces a global table of
    // 256 colours, which the next line fills with greys.
    Bytes g = {'G', 'I', 'F', '8', '9', 'a', kSize & 255, kSize >> 8, kSize & 255, kSize >> 8, 0xF7, 0, 0};
    for (int k = 0; k < 256; ++k) g.insert(g.end(), {std::uint8_t(k), std::uint8_t(k), std::uint8_t(k)});
    // The image descriptor, covering the whole screen without interlacing or a local palette, then
    // the LZW minimum code size of 8 bits.
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, kSize & 255, kSize >> 8, kSize & 255, kSize >> 8, 0, 8});
    // GIF data comes in sub-blocks with a one-byte length, hence at most 255 bytes each: 600 bytes
    // become 255, 255 and 90.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const auto block = std::span(codes).subspan(at, std::min<std::size_t>(255, codes.size() - at));
        g.push_back(static_cast<std::uint8_t>(block.size()));
        g.insert(g.end(), block.begin(), block.end());
    }
    // An empty sub-block ends the image data and 0x3B ends the file.
    g.insert(g.end(), {0, 0x3B});
    return g;
}

struct Layer {
    Bytes pixels;
    Bytes lzp1_12;  // 12-bit codes, the same stream the GIF holds
    Bytes lzp1_13;  // 13-bit codes, as the game's own files
    Bytes gif;
};

// Both layers are built on the first call and kept, so no encoding falls inside a timed loop.
// Index 0 is the height layer, 1 the colour layer.
const Layer& layer(std::int64_t which) {
    static const std::array<Layer, 2> layers = [] {
        Bytes heights = height_layer();
        Bytes colours = colour_layer(heights);
        auto make = [](Bytes pixels) {
            Layer l;
            l.lzp1_12 = lzp1_file(pixels, 12);
            l.lzp1_13 = lzp1_file(pixels, 13);
            // Drops the LZP1 header so that only the codes go into the GIF; the offset must match
            // the length of what lzp1_header returns. The 12-bit stream is used because GIF codes
            // go no wider.
            l.gif = gif_file(Bytes(l.lzp1_12.begin() + 1808, l.lzp1_12.end()));
            // Moved last, since both encodings above still read the pixels.
            l.pixels = std::move(pixels);
            return l;
        };
        return std::array<Layer, 2>{make(std::move(heights)), make(std::move(colours))};
    }();
    return layers[static_cast<std::size_t>(which)];
}

void label(benchmark::State& state, const Layer& l, const Bytes& encoded) {
    // Counts decoded pixels, not encoded bytes, so both decoders are rated on the same 1,048,576
    // bytes per iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(l.pixels.size()));
    state.SetLabel(std::string(state.range(0) == 0 ? "height" : "colour") + " layer, " +
                   std::to_string(encoded.size()) + " bytes");
}

void BM_Lzp1Decode(benchmark::State& state) {
    const Layer& l = layer(state.range(0));
    const Bytes& file = state.range(1) == 12 ? l.lzp1_12 : l.lzp1_13;
    // One untimed decode proves the output right before its speed is measured.
    const auto check = vh::decode_lzp1(file);
    if (!check || check->pixels != l.pixels) {
        state.SkipWithError("decoded pixels differ");
        return;
    }
    for (auto _ : state) {
        auto image = vh::decode_lzp1(file);
        benchmark::DoNotOptimize(image);
    }
    label(state, l, file);
}
BENCHMARK(BM_Lzp1Decode)->ArgsProduct({{0, 1}, {12, 13}})->ArgNames({"layer", "bits"});

struct Reader {
    const Bytes* bytes;
    std::size_t at;
};

// Hands the library at most what is left of the buffer, and 0 once it is used up.
int read_input(GifFileType* gif, GifByteType* data, int size) {
    auto* in = static_cast<Reader*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), in->bytes->size() - in->at);
    std::memcpy(data, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

// The library's fastest road: the whole image in one call into a buffer
// that is allocated once, outside the timing.
bool gif_decode(const Bytes& file, Bytes& out) {
    // Lives on the stack while the library holds a pointer to it, so the GIF must be closed before
    // this function returns.
    Reader reader{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read_input, &error);
    if (gif == nullptr) return false;
    GifRecordType type;
    // The calls must run in this order, as each reads on from where the last stopped; the first
    // failure skips the rest. `out` must already have the size of the image, since its size is the
    // number of pixels requested.
    bool ok = DGifGetRecordType(gif, &type) == GIF_OK && type == IMAGE_DESC_RECORD_TYPE &&
              DGifGetImageDesc(gif) == GIF_OK &&
              DGifGetLine(gif, out.data(), static_cast<int>(out.size())) == GIF_OK;
    DGifCloseFile(gif, &error);
    return ok;
}

void BM_GifLibraryDecode(benchmark::State& state) {
    const Layer& l = layer(state.range(0));
    Bytes out(l.pixels.size());
    if (!gif_decode(l.gif, out) || out != l.pixels) {
        state.SkipWithError("the GIF library decoded other pixels");
        return;
    }
    for (auto _ : state) {
        // The result can be ignored here: the same bytes were decoded and compared above.
        gif_decode(l.gif, out);
        benchmark::DoNotOptimize(out.data());
    }
    label(state, l, l.gif);
}
BENCHMARK(BM_GifLibraryDecode)->Arg(0)->Arg(1)->ArgName("layer");

}  // namespace

BENCHMARK_MAIN();
