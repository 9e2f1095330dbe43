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
//   (terrain_pass_lanes.inc) and compiled for four lanes (SSE2) and, where
//   the processor has it, eight (AVX2).
// - A column stops as soon as even the tallest possible terrain at every
//   later step would project at or below its lowest free row; that changes
//   nothing, as such samples could not be drawn.
// - The lanes read and project the cells of a batch of steps before any of
//   them is drawn, so that the reads overlap.
// - A block of 64 neighbouring columns (four 64-byte lines of each row) is
//   marched into a column-major buffer, where the runs of a column are
//   contiguous and fill with vector stores. The buffer is then transposed
//   into the frame, a few rows at a time across the block. Painting columns
//   straight into the frame would put every pixel on its own cache line,
//   and frame widths such as 1280 or 3840 map a column's rows onto a
//   handful of cache sets. Every frame row lies on a page of its own, so a
//   block writes a few lines per page it visits rather than one: a block of
//   16 columns drew the terrain about a third slower.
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
// The framebuffer's working memory: 64 columns of up to 2304 rows, 576 KiB,
// in the second-level cache. Taller frames march fewer columns at a time;
// a frame taller than the whole buffer is drawn straight into its columns.
constexpr std::size_t kColumnBufferPixels = std::size_t{kBlockColumns} * Framebuffer::kScratchRows;

// A block of neighbouring columns, marched column-major into the
// framebuffer's working memory before they go into the frame.
struct ColumnBlock {
    explicit ColumnBlock(Framebuffer& framebuffer) : height(framebuffer.height) {
        // A framebuffer made without its working memory gets it here, once.
        const std::size_t needed = Framebuffer::scratch_pixels(height);
        if (framebuffer.scratch.size() < needed) framebuffer.scratch.resize(needed);
        pixels = framebuffer.scratch.data();
    }

    std::uint32_t* column(std::uint32_t i) { return pixels + std::size_t{i} * height; }
    const std::uint32_t* column(std::uint32_t i) const { return pixels + std::size_t{i} * height; }

    std::uint32_t height;
    std::array<std::uint32_t, kBlockColumns> sky_end;  // rows [0, sky_end[i]) of column i are sky
    std::uint32_t* pixels;
};

// Projected rows from the SIMD lanes are exact up to this value; anything
// at or above it lies below every row of any frame that fits in memory.
constexpr float kLargestLaneRow = 2147483520.0f;  // the largest float below 2^31

// Of a block's columns, those the lane code wrote into the frame: the
// first `columns` of them, from the top row it was given to row `rows_end`.
struct Transposed {
    std::uint32_t columns;
    std::uint32_t rows_end;
};

// The lane code at SSE2 width and, where the processor has it, at AVX2
// width: the same code, compiled twice.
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

class TerrainPass {
public:
    TerrainPass(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera, const PixelRect& covered,
                SimdLevel level)
        : fb_(framebuffer),
          level_(level),
          covered_(covered),
          setup_(terrain, camera, framebuffer.width, framebuffer.height),
          sky_(camera.horizon, framebuffer.height),
          block_(framebuffer),
          stream_(frame_leaves_caches(framebuffer.width, framebuffer.height)) {}

    void run() {
        const std::uint32_t height = fb_.height;
        if (height > kColumnBufferPixels) {
            for (std::uint32_t c = 0; c < fb_.width; ++c) march_into_frame(c);
            return;
        }
        const auto block = static_cast<std::uint32_t>(std::min<std::size_t>(kBlockColumns, kColumnBufferPixels / height));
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
            march_block(c0, n);
            write_block(c0, n);
            c0 += n;
        }
        if (stream_) stream_fence();
    }

private:
    // Marches columns c0 .. c0 + n - 1 into the column buffer, recording
    // where each one's sky ends: as many as fill the lanes side by side, the
    // rest one by one.
    void march_block(std::uint32_t c0, std::uint32_t n) {
        std::uint32_t i = 0;
        // The lanes compare rows as signed 32-bit values.
        if (static_cast<float>(setup_.height) <= kLargestLaneRow) {
#if defined(VH_AVX2_CODE)
            if (level_ == SimdLevel::Avx2) i = lanes8::march_columns(setup_, block_, c0, i, n);
#endif
            i = lanes4::march_columns(setup_, block_, c0, i, n);
        }
        for (; i < n; ++i) march_column(c0 + i, i);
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

    // The plain march into the column buffer.
    void march_column(std::uint32_t column, std::uint32_t i) {
        std::uint32_t* const out = block_.column(i);
        block_.sky_end[i] = march_plain(column, [out](std::uint32_t top, std::uint32_t end, std::uint32_t colour) {
            lanes4::fill_rows_up(out, top, end, colour);
        });
    }

    // The plain march straight into a frame column, for frames too tall for
    // the column buffer.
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

    // Writes the block's columns into the frame: the sky above each
    // column's terrain goes into the buffer, rows of sky across the whole
    // block go straight to the frame, and the rest is transposed. Rows that
    // the covered rectangle holds across the whole block are left out.
    void write_block(std::uint32_t c0, std::uint32_t n) {
        const std::uint32_t height = fb_.height;
        std::uint32_t all_sky_end = height;
        for (std::uint32_t i = 0; i < n; ++i) all_sky_end = std::min(all_sky_end, block_.sky_end[i]);
        const SkyGradient::Cursor below_all_sky(sky_, all_sky_end);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t* const out = block_.column(i);
            SkyGradient::Cursor sky = below_all_sky;
            for (std::uint32_t r = all_sky_end; r < block_.sky_end[i]; ++r, sky.next()) out[r] = sky.colour();
        }

        // A large frame leaves the caches between frames, so its lines are
        // streamed where a block writes them whole.
        std::uint32_t* const strip = fb_.pixels.data() + c0;
        const bool stream = stream_ && n == kBlockColumns && reinterpret_cast<std::uintptr_t>(strip) % 64 == 0 &&
                            fb_.width % kLineColumns == 0;
        const Rows rows{strip, n, all_sky_end, stream};
        const std::uint32_t skip_top = std::min(covered_.top, height);
        const std::uint32_t skip_end = std::min(covered_.bottom, height);
        if (skip_top < skip_end && covered_.holds(c0, skip_top, c0 + n, skip_end)) {
            write_rows(rows, 0, skip_top);
            write_rows(rows, skip_end, height);
        } else {
            write_rows(rows, 0, height);
        }
    }

    // Where write_rows puts a block's rows.
    struct Rows {
        std::uint32_t* strip;  // the block's first column in the frame
        std::uint32_t columns;
        std::uint32_t all_sky_end;  // rows above it are sky across the block
        bool stream;
    };

    // Writes rows [from, to) of the block into the frame.
    void write_rows(const Rows& rows, std::uint32_t from, std::uint32_t to) {
        const std::size_t stride = fb_.width;
        std::uint32_t* const strip = rows.strip;
        const std::uint32_t n = rows.columns;
        const SkyGradient::Cursor sky(sky_, from);
        const std::uint32_t sky_end = std::min(to, rows.all_sky_end);
        if (rows.stream) {
            stream_sky_rows(strip, from, sky_end, sky);
        } else {
            SkyGradient::Cursor row = sky;
            for (std::uint32_t r = from; r < sky_end; ++r, row.next()) fill_pixels(strip + r * stride, n, row.colour());
        }

        const std::uint32_t top = std::max(from, rows.all_sky_end);
        if (top >= to) return;
        const Transposed done = transpose(strip, top, to, n, rows.stream);
        // What the lane code left: the columns beyond its last group, and
        // every column of the last few rows.
        for (std::uint32_t i = done.columns; i < n; ++i) {
            const std::uint32_t* const column = block_.column(i);
            for (std::uint32_t y = top; y < done.rows_end; ++y) strip[y * stride + i] = column[y];
        }
        for (std::uint32_t y = done.rows_end; y < to; ++y) {
            for (std::uint32_t i = 0; i < n; ++i) strip[y * stride + i] = block_.column(i)[y];
        }
    }

    void stream_sky_rows(std::uint32_t* strip, std::uint32_t top, std::uint32_t end, SkyGradient::Cursor sky) const {
#if defined(VH_AVX2_CODE)
        if (level_ == SimdLevel::Avx2) return lanes8::stream_sky_rows(strip, fb_.width, sky, top, end);
#endif
        lanes4::stream_sky_rows(strip, fb_.width, sky, top, end);
    }

    Transposed transpose(std::uint32_t* strip, std::uint32_t top, std::uint32_t end, std::uint32_t n,
                         bool stream) const {
#if defined(VH_AVX2_CODE)
        if (level_ == SimdLevel::Avx2 && n >= 8)
            return lanes8::transpose(block_, strip, fb_.width, top, end, n, stream);
#endif
        return lanes4::transpose(block_, strip, fb_.width, top, end, n, stream);
    }

    Framebuffer& fb_;
    SimdLevel level_;
    PixelRect covered_;
    MarchSetup setup_;
    SkyGradient sky_;
    ColumnBlock block_;
    bool stream_;  // the frame is too large to stay in the caches
};

}  // namespace

void draw_sky_and_terrain(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera,
                          const PixelRect& covered) {
    TerrainPass(framebuffer, terrain, camera, covered, simd_level()).run();
}

}  // namespace vh
