#include "render/terrain_pass.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "core/cpu_features.hpp"
#include "core/numeric.hpp"
#include "render/pixel_fill.hpp"
#include "render/sky_gradient.hpp"
#include "render/view_constants.hpp"

// How the terrain is drawn fast without changing a single pixel of the plain
// column-by-column march:
//
// - The sample distances and fog weights are the same for every column, so
//   they are computed at compile time; the plain march takes the part of
//   the projection that depends on the height byte from a table made once
//   per frame, the lanes compute it. All use exactly the operations of the
//   plain march, in the same order.
// - A sample reads one 16-bit cell holding both its height byte and its
//   colour index (Terrain::cells): one cache line instead of two, where the
//   far samples miss the caches.
// - Neighbouring columns are marched side by side in SIMD lanes (the
//   distance of a step is shared), each lane keeping its own lowest free
//   row. Lane arithmetic is IEEE single precision like the scalar code, and
//   no multiply-add is ever fused. The lane code is written once
//   (terrain_pass_lanes.inc) and compiled for four lanes (SSE2, or
//   WebAssembly's SIMD128 in the browser) and, where the processor has
//   them, eight (AVX2) and sixteen (AVX-512).
// - A column stops as soon as even the tallest possible terrain at every
//   later step would project at or below its lowest free row; that changes
//   nothing, as such samples could not be drawn.
// - The lanes read and project the cells of a batch of steps before any of
//   them is drawn, so that the reads overlap.
// - A drawn sample is not painted down its column: it leaves one marker
//   where its run begins (see MarkerBlock), in a row-major block of 64
//   columns of working memory. The markers are then turned into frame rows,
//   whole cache lines in order, the sky above the terrain filled in on the
//   way. Painting columns, into the frame or into a column-major buffer
//   turned into rows afterwards, cost a store loop per sample and a
//   transpose per pixel.
// - Rows that are sky across a whole block are filled row-wise, and each
//   pixel of the frame is written once.
// - A frame too large to stay in the caches (see frame_leaves_caches) is
//   written around them wherever a block writes whole lines.

namespace vh {
namespace {

// Sample distances along a ray and the fog weight at each, with the fog
// colour's share of a blend by that weight (the terms of blend() that do
// not depend on the terrain colour).
struct RaySteps {
    static constexpr std::size_t kCapacity = 160;
    std::array<float, kCapacity> distance{};
    std::array<std::uint32_t, kCapacity> fog{};
    std::array<std::uint32_t, kCapacity> keep{};     // 256 - fog
    std::array<std::uint32_t, kCapacity> fog_red_blue{};
    std::array<std::uint32_t, kCapacity> fog_green{};
    std::size_t count = 0;
};

constexpr RaySteps make_ray_steps() {
    RaySteps steps;
    float d = kFirstSampleDistance;
    do {
        const float q = std::clamp((d - kFogStart) / kFogSpan, 0.0f, 1.0f);
        steps.distance[steps.count] = d;
        const std::uint32_t t = saturating_cast<std::uint32_t>(256.0f * (q * q));
        steps.fog[steps.count] = t;
        steps.keep[steps.count] = 256 - t;
        steps.fog_red_blue[steps.count] = (kFogColour & 0xFF00FFu) * t;
        steps.fog_green[steps.count] = (kFogColour & 0x00FF00u) * t;
        ++steps.count;
        d = d + (kStepGrowth * d + kStepBase);
    } while (d < kFarLimit);
    return steps;
}

constexpr RaySteps kRaySteps = make_ray_steps();
constexpr std::size_t kMaxSamples = 131;
static_assert(kRaySteps.count == kMaxSamples);

// Wraps a terrain coordinate into [0, size): floor, saturating conversion
// to 64 bits (NaN as 0), Euclidean remainder. Coordinates within 32 bits
// avoid the rounding call and the 64-bit division: a power-of-two size is
// a mask, any other a multiply-based remainder.
class AxisWrap {
public:
    explicit AxisWrap(std::uint32_t size)
        : size_(size),
          power_of_two_((size & (size - 1)) == 0),
          // ceil(2^64 / size); wraps to 0 for size 1, which still gives 0.
          magic_(std::numeric_limits<std::uint64_t>::max() / size + 1) {}

    bool power_of_two() const { return power_of_two_; }
    std::uint32_t mask() const { return size_ - 1; }

    static bool fits_32_bits(float v) { return v > -2147483648.0f && v < 2147483648.0f; }

    std::uint32_t operator()(float v) const {
        if (fits_32_bits(v)) {
            std::int32_t i = static_cast<std::int32_t>(v);
            if (static_cast<float>(i) > v) --i;  // truncation went up: floor is one less
            return wrap(i);
        }
        return static_cast<std::uint32_t>(wrap_index(saturating_cast<std::int64_t>(std::floor(v)), size_));
    }

    // Euclidean remainder of a 32-bit value.
    std::uint32_t wrap(std::int32_t i) const {
        if (power_of_two_) return static_cast<std::uint32_t>(i) & (size_ - 1);
        const std::uint32_t magnitude =
            i < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(i)) : static_cast<std::uint32_t>(i);
        const std::uint32_t r = remainder(magnitude);
        return i < 0 && r != 0 ? size_ - r : r;
    }

private:
    __extension__ using Wide = unsigned __int128;

    // a mod size for any 32-bit a (Lemire's method).
    std::uint32_t remainder(std::uint32_t a) const {
        const std::uint64_t low = magic_ * a;
        return static_cast<std::uint32_t>((static_cast<Wide>(low) * size_) >> 64);
    }

    std::uint32_t size_;
    bool power_of_two_;
    std::uint64_t magic_;
};

// What the march of every column of a frame reads, set up once per frame.
struct MarchSetup {
    MarchSetup(const Terrain& terrain, const Camera& eye, std::uint32_t frame_width, std::uint32_t frame_height)
        : camera(eye),
          height(frame_height),
          cells(terrain.cells().data()),
          palette(terrain.palette().data()),
          terrain_width(terrain.width()),
          wrap_x(terrain.width()),
          wrap_z(terrain.height()),
          masks_index(wrap_x.power_of_two() && wrap_z.power_of_two() &&
                      std::uint64_t{terrain.width()} * terrain.height() <= (std::uint64_t{1} << 32)),
          row_shift(static_cast<std::uint32_t>(std::countr_zero(terrain.width()))),
          half_width(static_cast<float>(frame_width) / 2.0f) {
        // The projected row is (e - b * 60/255) * f / d + h; the part before
        // the division depends only on the height byte b.
        for (std::uint32_t b = 0; b < 256; ++b) {
            height_term[b] = (eye.eye_height - static_cast<float>(b) * kHeightScale) * eye.focal;
        }
        // The row never decreases as the height byte falls, so the row of
        // byte 255 bounds every sample of a step from above; stop_row[k] is
        // the highest such bound over step k and all later ones.
        std::uint32_t bound = std::numeric_limits<std::uint32_t>::max();
        for (std::size_t k = kMaxSamples; k-- > 0;) {
            bound = std::min(bound, project(255, kRaySteps.distance[k]));
            stop_row[k] = bound;
        }
    }

    std::uint32_t project(std::uint8_t b, float d) const {
        return saturating_cast<std::uint32_t>(height_term[b] / d + camera.horizon);
    }

    void ray(std::uint32_t column, float& dx, float& dz) const {
        const float s = ((static_cast<float>(column) + 0.5f) - half_width) / camera.focal;
        dx = camera.sin_direction + s * camera.cos_direction;
        dz = camera.cos_direction - s * camera.sin_direction;
    }

    // The terrain cell under the point (x, z), wrapped.
    std::size_t cell(float x, float z) const { return wrap_x(x) + std::size_t{wrap_z(z)} * terrain_width; }

    // The same for a point whose floors are known.
    std::size_t cell(std::int32_t column, std::int32_t row) const {
        return wrap_x.wrap(column) + std::size_t{wrap_z.wrap(row)} * terrain_width;
    }

    // blend(palette[colour index], fog colour, fog weight of step k), with
    // the fog's terms taken from the table.
    std::uint32_t sample_colour(std::uint32_t colour_index, std::size_t k) const {
        const std::uint32_t c = palette[colour_index];
        const std::uint32_t red_blue = ((c & 0xFF00FFu) * kRaySteps.keep[k] + kRaySteps.fog_red_blue[k]) >> 8;
        const std::uint32_t green = ((c & 0x00FF00u) * kRaySteps.keep[k] + kRaySteps.fog_green[k]) >> 8;
        return (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
    }

    const Camera& camera;
    std::uint32_t height;  // of the frame
    const std::uint16_t* cells;  // height byte and colour index, see Terrain::cells
    const std::uint32_t* palette;
    std::size_t terrain_width;
    AxisWrap wrap_x;
    AxisWrap wrap_z;
    // Both sizes powers of two and every cell numbered in 32 bits: a cell
    // is its wrapped column ORed with its wrapped row shifted by row_shift.
    bool masks_index;
    std::uint32_t row_shift;
    float half_width;
    std::array<float, 256> height_term;
    std::array<std::uint32_t, kMaxSamples> stop_row;
};

constexpr std::uint32_t kLineColumns = 16;  // 64 bytes of a frame row: one cache line
constexpr std::uint32_t kBlockColumns = Framebuffer::kScratchColumns;

// A marker's colour carries a tag in bits 24-30, which no pixel has; the
// first tag is 1, and a cell with any other tag than its block's is no
// marker. Bit 31 marks a column with no marker yet: sky.
constexpr std::uint32_t kTagShift = 24;
constexpr std::uint32_t kLastTag = 127;
constexpr std::uint32_t kNoColour = 0x80000000u;

// A block of neighbouring columns, marched into the framebuffer's working
// memory before they go into the frame. The memory holds a row of
// `stride` cells for each frame row, and one spare row below them.
//
// The march does not paint its runs: a run of a column from row p down to
// its lowest free row takes the colour of the sample at p, and every row
// below it belongs to a nearer run, so the sample leaves just a marker, its
// colour, in its column at row p. A pixel's colour is then that of the
// nearest marker at or above it; where there is none, it is sky. The
// markers are turned into frame rows (resolve_markers), row after row
// across the block, which writes whole cache lines of the frame in order.
//
// Each block tags its markers anew, so the markers of earlier blocks and
// frames are no markers to it and the memory is never cleared behind a
// block: that clearing wrote the whole memory back, which at 3840 x 2160
// does not fit in the second-level cache and cost as much as writing the
// frame. When the tags run out, the memory is cleared once.
struct MarkerBlock {
    // The first frame gets the working memory here when the framebuffer
    // was made without it; `stride` is its width in cells, at most
    // kBlockColumns.
    MarkerBlock(Framebuffer& framebuffer, std::uint32_t columns)
        : height(framebuffer.height), stride(columns), last_tag_(framebuffer.scratch_tag) {
        const std::size_t needed = Framebuffer::scratch_pixels(height);
        if (framebuffer.scratch.size() < needed) framebuffer.scratch.assign(needed, 0);
        markers = framebuffer.scratch.data();
        sky_rows = markers + Framebuffer::scratch_markers(height);
    }

    // The widest block the framebuffer's working memory takes for a frame
    // `height` rows tall; 0 when not even one column fits.
    static std::uint32_t columns_for(std::uint32_t height) {
        const std::size_t cells = Framebuffer::scratch_markers(height);
        return static_cast<std::uint32_t>(std::min<std::size_t>(kBlockColumns, cells / (std::size_t{height} + 1)));
    }

    // Makes the markers written so far no markers.
    void next_block() {
        std::uint32_t t = last_tag_ + 1;
        if (t > kLastTag) {
            std::fill(markers, sky_rows, 0u);
            t = 1;
        }
        last_tag_ = t;
        tag = t << kTagShift;
    }

    std::uint32_t spare_row() const { return height * stride; }

    std::uint32_t height;
    std::uint32_t stride;
    std::uint32_t tag = 0;  // of this block's markers, in place
    std::array<std::uint32_t, kBlockColumns> sky_end;  // rows [0, sky_end[i]) of column i are sky
    std::uint32_t* markers;
    std::uint32_t* sky_rows;  // the sky colour of each row

private:
    std::uint32_t& last_tag_;
};

// Projected rows from the SIMD lanes are exact up to this value; anything
// at or above it lies below every row of any frame that fits in memory.
constexpr float kLargestLaneRow = 2147483520.0f;  // the largest float below 2^31

// Where resolve_markers puts a block's rows.
struct ResolvedRows {
    std::uint32_t* strip;  // the block's first column in the frame
    std::size_t stride;    // of the frame
    std::uint32_t columns;
    std::uint32_t top;       // the first row with a marker in any column
    std::uint32_t sky_end;   // every column has a marker at or above this row
    std::uint32_t skip_top;  // rows [skip_top, skip_end) are not written
    std::uint32_t skip_end;
    bool stream;  // the rows start on cache lines and are whole lines wide
};

// The lane code at SSE2 width (SIMD128 in the browser) and, where the
// processor has them, at AVX2 and AVX-512 width: the same code, compiled
// three times.
namespace lanes4 {
#define VH_TERRAIN_LANES 4
#include "render/terrain_pass_lanes.inc"
#undef VH_TERRAIN_LANES
}  // namespace lanes4

#if defined(VH_AVX2_CODE)
VH_BEGIN_AVX2_CODE
namespace lanes8 {
#define VH_TERRAIN_LANES 8
#include "render/terrain_pass_lanes.inc"
#undef VH_TERRAIN_LANES
}  // namespace lanes8
VH_END_AVX2_CODE
#endif

#if defined(VH_AVX512_CODE)
VH_BEGIN_AVX512_CODE
namespace lanes16 {
#define VH_TERRAIN_LANES 16
#include "render/terrain_pass_lanes.inc"
#undef VH_TERRAIN_LANES
}  // namespace lanes16
VH_END_AVX512_CODE
#endif

class TerrainPass {
public:
    TerrainPass(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera, const PixelRect& covered,
                SimdLevel level)
        : fb_(framebuffer),
          level_(level),
          covered_(covered),
          setup_(terrain, camera, framebuffer.width, framebuffer.height),
          sky_(camera.horizon, framebuffer.height),
          stream_(frame_leaves_caches(framebuffer.width, framebuffer.height)) {}

    void run() {
        const std::uint32_t block = MarkerBlock::columns_for(fb_.height);
        if (block == 0) {
            for (std::uint32_t c = 0; c < fb_.width; ++c) march_into_frame(c);
            return;
        }
        MarkerBlock markers(fb_, block);
        SkyGradient::Cursor sky(sky_, 0);
        for (std::uint32_t r = 0; r < fb_.height; ++r, sky.next()) markers.sky_rows[r] = sky.colour();
        // Blocks start on a cache line where the frame's rows all share one
        // alignment; the first block is narrower to get there.
        std::uint32_t first = block;
        const auto address = reinterpret_cast<std::uintptr_t>(fb_.pixels.data());
        if (block == kBlockColumns && fb_.width % kLineColumns == 0 && address % 16 == 0) {
            first = static_cast<std::uint32_t>((64 - address % 64) % 64 / 4);
            if (first == 0) first = block;
        }
        for (std::uint32_t c0 = 0; c0 < fb_.width;) {
            const std::uint32_t n = std::min(c0 == 0 ? first : block, fb_.width - c0);
            markers.next_block();
            march_block(markers, c0, n);
            write_block(markers, c0, n);
            c0 += n;
        }
        if (stream_) stream_fence();
    }

private:
    // Marches columns c0 .. c0 + n - 1 into the block's markers, recording
    // where each one's sky ends: as many as fill the lanes side by side, the
    // rest one by one.
    void march_block(MarkerBlock& block, std::uint32_t c0, std::uint32_t n) {
        std::uint32_t i = 0;
        // The lanes compare rows as signed 32-bit values.
        if (static_cast<float>(setup_.height) <= kLargestLaneRow) {
#if defined(VH_AVX512_CODE)
            if (level_ >= SimdLevel::Avx512) i = lanes16::march_columns(setup_, block, c0, i, n);
#endif
#if defined(VH_AVX2_CODE)
            if (level_ >= SimdLevel::Avx2) i = lanes8::march_columns(setup_, block, c0, i, n);
#endif
            i = lanes4::march_columns(setup_, block, c0, i, n);
        }
        for (; i < n; ++i) march_column(block, c0 + i, i);
    }

    // The plain march of one column: `fill(top, end, colour)` paints rows
    // [top, end) of the column with terrain. Returns the first terrain row
    // (the rows above it are sky).
    template <class Fill>
    std::uint32_t march_plain(std::uint32_t column, Fill fill) const {
        float dx, dz;
        setup_.ray(column, dx, dz);
        std::uint32_t lowest_free = setup_.height;
        for (std::size_t k = 0; k < kMaxSamples && lowest_free > setup_.stop_row[k]; ++k) {
            const float d = kRaySteps.distance[k];
            const std::size_t index = setup_.cell(setup_.camera.eye_x + dx * d, setup_.camera.eye_z + dz * d);
            const std::uint16_t cell = setup_.cells[index];
            const std::uint32_t p = setup_.project(static_cast<std::uint8_t>(cell), d);
            if (p < lowest_free) {
                fill(p, lowest_free, setup_.sample_colour(static_cast<std::uint32_t>(cell >> 8), k));
                lowest_free = p;
            }
        }
        return lowest_free;
    }

    // The plain march into the block's markers.
    void march_column(MarkerBlock& block, std::uint32_t column, std::uint32_t i) {
        std::uint32_t* const out = block.markers + i;
        const std::size_t stride = block.stride;
        const std::uint32_t tag = block.tag;
        block.sky_end[i] = march_plain(column, [=](std::uint32_t top, std::uint32_t, std::uint32_t colour) {
            out[top * stride] = colour | tag;
        });
    }

    // The plain march straight into a frame column, for frames too tall for
    // the working memory.
    void march_into_frame(std::uint32_t column) {
        const std::size_t stride = fb_.width;
        std::uint32_t* const out = fb_.pixels.data() + column;
        const std::uint32_t sky_end =
            march_plain(column, [out, stride](std::uint32_t top, std::uint32_t end, std::uint32_t colour) {
                for (std::uint32_t r = top; r < end; ++r) out[r * stride] = colour;
            });
        SkyGradient::Cursor sky(sky_, 0);
        for (std::uint32_t r = 0; r < sky_end; ++r, sky.next()) out[r * stride] = sky.colour();
    }

    // Writes the block's columns into the frame: rows of sky across the
    // whole block straight, the rest from the markers. Rows that the
    // covered rectangle holds across the whole block are left out.
    void write_block(MarkerBlock& block, std::uint32_t c0, std::uint32_t n) {
        const std::uint32_t height = fb_.height;
        std::uint32_t all_sky_end = height, any_sky_end = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            all_sky_end = std::min(all_sky_end, block.sky_end[i]);
            any_sky_end = std::max(any_sky_end, block.sky_end[i]);
        }

        std::uint32_t* const strip = fb_.pixels.data() + c0;
        // A large frame leaves the caches between frames, so its lines are
        // streamed where a block writes them whole.
        const bool stream = stream_ && n == kBlockColumns && reinterpret_cast<std::uintptr_t>(strip) % 64 == 0 &&
                            fb_.width % kLineColumns == 0;
        std::uint32_t skip_top = std::min(covered_.top, height);
        std::uint32_t skip_end = std::min(covered_.bottom, height);
        if (skip_top >= skip_end || !covered_.holds(c0, skip_top, c0 + n, skip_end)) skip_top = skip_end = height;

        const std::uint32_t sky_end = std::min(all_sky_end, skip_top);
        write_sky_rows(block, strip, n, 0, sky_end, stream);
        if (skip_end < all_sky_end) write_sky_rows(block, strip, n, skip_end, all_sky_end, stream);
        if (all_sky_end < height) {
            const ResolvedRows rows{strip, fb_.width, n, all_sky_end, any_sky_end, skip_top, skip_end, stream};
            resolve_markers(block, rows);
        }
    }

    // A whole block's rows a register of the widest lanes at a time; a
    // narrower block's with the plain fill.
    void write_sky_rows(const MarkerBlock& block, std::uint32_t* strip, std::uint32_t n, std::uint32_t top,
                        std::uint32_t end, bool stream) const {
        if (n != kBlockColumns) {
            for (std::uint32_t r = top; r < end; ++r) fill_pixels(strip + r * fb_.width, n, block.sky_rows[r]);
            return;
        }
#if defined(VH_AVX512_CODE)
        if (level_ >= SimdLevel::Avx512)
            return lanes16::sky_rows_of_block(strip, fb_.width, block.sky_rows, top, end, stream);
#endif
#if defined(VH_AVX2_CODE)
        if (level_ >= SimdLevel::Avx2)
            return lanes8::sky_rows_of_block(strip, fb_.width, block.sky_rows, top, end, stream);
#endif
        lanes4::sky_rows_of_block(strip, fb_.width, block.sky_rows, top, end, stream);
    }

    void resolve_markers(const MarkerBlock& block, const ResolvedRows& rows) const {
#if defined(VH_AVX512_CODE)
        if (level_ >= SimdLevel::Avx512) return lanes16::resolve_markers(block, rows);
#endif
#if defined(VH_AVX2_CODE)
        if (level_ >= SimdLevel::Avx2) return lanes8::resolve_markers(block, rows);
#endif
        lanes4::resolve_markers(block, rows);
    }

    Framebuffer& fb_;
    [[maybe_unused]] SimdLevel level_;  // a browser build has one width only
    PixelRect covered_;
    MarchSetup setup_;
    SkyGradient sky_;
    bool stream_;  // the frame is too large to stay in the caches
};

}  // namespace

void draw_sky_and_terrain(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera,
                          const PixelRect& covered) {
    TerrainPass(framebuffer, terrain, camera, covered, simd_level()).run();
}

}  // namespace vh
