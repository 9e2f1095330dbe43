#include "render/terrain_pass.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/colour.hpp"
#include "render/sky_gradient.hpp"
#include "render/view_constants.hpp"
#include "terrain/numeric.hpp"

// How the terrain is drawn fast without changing a single pixel of the plain
// column-by-column march:
//
// - The sample distances and fog weights are the same for every column, so
//   they are computed at compile time; the part of the projection that
//   depends on the height byte is computed once per frame. Both use exactly
//   the operations of the plain march.
// - Four columns are marched side by side in SIMD lanes (the distance of a
//   step is shared), each lane keeping its own lowest free row.
// - A column stops as soon as even the tallest possible terrain at every
//   later step would project at or below its lowest free row; that changes
//   nothing, as such samples could not be drawn.
// - A column's march produces a list of runs (one per drawn sample), not
//   pixels. A block of 16 neighbouring columns, one 64-byte line of each
//   row, is then painted band by band into a small row-major tile that
//   stays in the first-level cache, and each tile row goes to the frame as
//   one contiguous copy. Painting columns straight into the frame would put
//   every pixel on its own cache line, and frame widths such as 1280 or
//   3840 map a column's rows onto a handful of cache sets.
// - Rows that are sky across a whole block are filled row-wise, and no pixel
//   of the frame is written twice.

namespace vh {
namespace {

// Sample distances along a ray and the fog weight at each.
struct RaySteps {
    static constexpr std::size_t kCapacity = 160;
    std::array<float, kCapacity> distance{};
    std::array<std::uint32_t, kCapacity> fog{};
    std::size_t count = 0;
};

constexpr RaySteps make_ray_steps() {
    RaySteps steps;
    float d = kFirstSampleDistance;
    do {
        const float q = std::clamp((d - kFogStart) / kFogSpan, 0.0f, 1.0f);
        steps.distance[steps.count] = d;
        steps.fog[steps.count] = saturating_cast<std::uint32_t>(256.0f * (q * q));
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
    // a mod size for any 32-bit a (Lemire's method).
    std::uint32_t remainder(std::uint32_t a) const {
        const std::uint64_t low = magic_ * a;
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(low) * size_) >> 64);
    }

    std::uint32_t size_;
    bool power_of_two_;
    std::uint64_t magic_;
};

// One marched column: the runs of rows it covers, from the bottom up. Run j
// covers rows top[j] up to (not including) top[j - 1], run 0 down to the
// frame's bottom; everything above the last run's top is sky.
struct ColumnRuns {
    std::array<std::uint32_t, kMaxSamples> top;
    std::array<std::uint32_t, kMaxSamples> colour;
    std::uint32_t count;
    std::uint32_t sky_end;  // rows [0, sky_end) are sky
};

constexpr std::uint32_t kBlockColumns = 16;  // 64 bytes of a frame row
constexpr std::uint32_t kLanes = 4;
constexpr std::uint32_t kBandRows = 128;  // the tile is 8 KiB

// Projected rows from the SIMD lanes are exact up to this value; anything
// at or above it lies below every row of any frame that fits in memory.
constexpr float kLargestLaneRow = 2147483520.0f;  // the largest float below 2^31

class TerrainPass {
public:
    TerrainPass(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera)
        : fb_(framebuffer),
          cam_(camera),
          heights_(terrain.heights().data()),
          colours_(terrain.colours().data()),
          palette_(terrain.palette().data()),
          terrain_width_(terrain.width()),
          terrain_size_(std::uint64_t{terrain.width()} * terrain.height()),
          wrap_x_(terrain.width()),
          wrap_z_(terrain.height()),
          half_width_(static_cast<float>(framebuffer.width) / 2.0f),
          sky_(camera.horizon, framebuffer.height) {
        // The projected row is (e - b * 60/255) * f / d + h; the part before
        // the division depends only on the height byte b.
        for (std::uint32_t b = 0; b < 256; ++b) {
            height_term_[b] = (cam_.eye_height - static_cast<float>(b) * kHeightScale) * cam_.focal;
        }
        // The row never decreases as the height byte falls, so the row of
        // byte 255 bounds every sample of a step from above; stop_row_[k] is
        // the highest such bound over step k and all later ones.
        std::uint32_t bound = std::numeric_limits<std::uint32_t>::max();
        for (std::size_t k = kMaxSamples; k-- > 0;) {
            bound = std::min(bound, project(255, kRaySteps.distance[k]));
            stop_row_[k] = bound;
        }
    }

    void run() {
        // Blocks start on a cache line where the frame's rows all share one
        // alignment; the first block is narrower to get there.
        std::uint32_t first = kBlockColumns;
        const auto address = reinterpret_cast<std::uintptr_t>(fb_.pixels.data());
        if (fb_.width % kBlockColumns == 0 && address % 4 == 0) {
            first = static_cast<std::uint32_t>((64 - address % 64) % 64 / 4);
            if (first == 0) first = kBlockColumns;
        }
        for (std::uint32_t c0 = 0; c0 < fb_.width;) {
            const std::uint32_t n = std::min(c0 == 0 ? first : kBlockColumns, fb_.width - c0);
            march_block(c0, n);
            paint_block(c0, n);
            c0 += n;
        }
    }

private:
    std::uint32_t project(std::uint8_t b, float d) const {
        return saturating_cast<std::uint32_t>(height_term_[b] / d + cam_.horizon);
    }

    void ray(std::uint32_t column, float& dx, float& dz) const {
        const float s = ((static_cast<float>(column) + 0.5f) - half_width_) / cam_.focal;
        dx = cam_.sin_direction + s * cam_.cos_direction;
        dz = cam_.cos_direction - s * cam_.sin_direction;
    }

    void draw_sample(ColumnRuns& out, std::size_t index, std::size_t k, std::uint32_t p) const {
        out.top[out.count] = p;
        out.colour[out.count] = blend(palette_[colours_[index]], kFogColour, kRaySteps.fog[k]);
        ++out.count;
    }

    void march_block(std::uint32_t c0, std::uint32_t n) {
        std::uint32_t i = 0;
#if defined(__SSE2__)
        // The lanes compare rows as signed 32-bit values.
        if (fb_.height <= kLargestLaneRow) {
            for (; i + kLanes <= n; i += kLanes) march_lanes(c0 + i, &runs_[i]);
        }
#endif
        for (; i < n; ++i) march_column(c0 + i, runs_[i]);
    }

    // The plain march of one column.
    void march_column(std::uint32_t column, ColumnRuns& out) const {
        float dx, dz;
        ray(column, dx, dz);
        std::uint32_t lowest_free = fb_.height;
        out.count = 0;
        for (std::size_t k = 0; k < kMaxSamples && lowest_free > stop_row_[k]; ++k) {
            const float d = kRaySteps.distance[k];
            const std::size_t index = wrap_x_(cam_.eye_x + dx * d) + wrap_z_(cam_.eye_z + dz * d) * terrain_width_;
            const std::uint32_t p = project(heights_[index], d);
            if (p < lowest_free) {
                draw_sample(out, index, k, p);
                lowest_free = p;
            }
        }
        out.sky_end = lowest_free;
    }

#if defined(__SSE2__)
    // The same march for four neighbouring columns at once.
    void march_lanes(std::uint32_t column, ColumnRuns* out) const {
        alignas(16) float dxs[kLanes], dzs[kLanes];
        for (std::uint32_t l = 0; l < kLanes; ++l) {
            ray(column + l, dxs[l], dzs[l]);
            out[l].count = 0;
        }
        const __m128 dx = _mm_load_ps(dxs);
        const __m128 dz = _mm_load_ps(dzs);
        const __m128 eye_x = _mm_set1_ps(cam_.eye_x);
        const __m128 eye_z = _mm_set1_ps(cam_.eye_z);
        const __m128 horizon = _mm_set1_ps(cam_.horizon);
        const __m128 low = _mm_set1_ps(-2147483648.0f);
        const __m128 high = _mm_set1_ps(2147483648.0f);
        const __m128 zero = _mm_setzero_ps();
        const __m128 largest_row = _mm_set1_ps(kLargestLaneRow);
        const __m128i mask_x = _mm_set1_epi32(static_cast<std::int32_t>(wrap_x_.mask()));
        const __m128i mask_z = _mm_set1_epi32(static_cast<std::int32_t>(wrap_z_.mask()));
        // Power-of-two sides whose product fits in 32 bits: the whole index
        // is masks, a shift and an or.
        const bool masks = wrap_x_.power_of_two() && wrap_z_.power_of_two() && terrain_size_ <= (std::uint64_t{1} << 32);
        const __m128i row_shift = _mm_cvtsi32_si128(std::countr_zero(static_cast<std::uint32_t>(terrain_width_)));
        __m128i lowest_free = _mm_set1_epi32(static_cast<std::int32_t>(fb_.height));

        alignas(16) std::int32_t cols[kLanes], rows[kLanes], ps[kLanes];
        alignas(16) std::size_t index[kLanes];
        for (std::size_t k = 0; k < kMaxSamples; ++k) {
            const __m128i stop = _mm_set1_epi32(static_cast<std::int32_t>(std::min<std::uint32_t>(stop_row_[k], 0x7FFFFFFF)));
            if (_mm_movemask_epi8(_mm_cmpgt_epi32(lowest_free, stop)) == 0) break;

            const __m128 d = _mm_set1_ps(kRaySteps.distance[k]);
            const __m128 x = _mm_add_ps(eye_x, _mm_mul_ps(dx, d));
            const __m128 z = _mm_add_ps(eye_z, _mm_mul_ps(dz, d));
            const __m128 in_range = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(x, low), _mm_cmplt_ps(x, high)),
                                               _mm_and_ps(_mm_cmpgt_ps(z, low), _mm_cmplt_ps(z, high)));
            if (_mm_movemask_ps(in_range) == 0xF) {
                const __m128i xi = floor_lanes(x);
                const __m128i zi = floor_lanes(z);
                if (masks) {
                    const __m128i row_start = _mm_sll_epi32(_mm_and_si128(zi, mask_z), row_shift);
                    const __m128i i32 = _mm_or_si128(_mm_and_si128(xi, mask_x), row_start);
                    const __m128i zero_i = _mm_setzero_si128();
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi32(i32, zero_i));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + 2), _mm_unpackhi_epi32(i32, zero_i));
                } else {
                    _mm_store_si128(reinterpret_cast<__m128i*>(cols), xi);
                    _mm_store_si128(reinterpret_cast<__m128i*>(rows), zi);
                    for (std::uint32_t l = 0; l < kLanes; ++l) {
                        index[l] = wrap_x_.wrap(cols[l]) + std::size_t{wrap_z_.wrap(rows[l])} * terrain_width_;
                    }
                }
            } else {
                // Coordinates past 32 bits or not a number: lane by lane.
                alignas(16) float xs[kLanes], zs[kLanes];
                _mm_store_ps(xs, x);
                _mm_store_ps(zs, z);
                for (std::uint32_t l = 0; l < kLanes; ++l) {
                    index[l] = wrap_x_(xs[l]) + std::size_t{wrap_z_(zs[l])} * terrain_width_;
                }
            }
            const __m128 term = _mm_setr_ps(height_term_[heights_[index[0]]], height_term_[heights_[index[1]]],
                                            height_term_[heights_[index[2]]], height_term_[heights_[index[3]]]);
            // max puts NaN and negative rows at 0, as the saturating
            // conversion does.
            const __m128 row = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_div_ps(term, d), horizon), zero), largest_row);
            const __m128i p = _mm_cvttps_epi32(row);
            const __m128i drawn = _mm_cmplt_epi32(p, lowest_free);
            const int drawn_lanes = _mm_movemask_ps(_mm_castsi128_ps(drawn));
            if (drawn_lanes != 0) {
                _mm_store_si128(reinterpret_cast<__m128i*>(ps), p);
                for (unsigned lanes = static_cast<unsigned>(drawn_lanes); lanes != 0; lanes &= lanes - 1) {
                    const int l = std::countr_zero(lanes);
                    draw_sample(out[l], index[l], k, static_cast<std::uint32_t>(ps[l]));
                }
                lowest_free = _mm_or_si128(_mm_and_si128(drawn, p), _mm_andnot_si128(drawn, lowest_free));
            }
        }
        alignas(16) std::int32_t ends[kLanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(ends), lowest_free);
        for (std::uint32_t l = 0; l < kLanes; ++l) out[l].sky_end = static_cast<std::uint32_t>(ends[l]);
    }

    // floor of values that lie strictly within the 32-bit range. The
    // truncated value converts back exactly (below 2^24 every integer is a
    // float; above it every float is already whole).
    static __m128i floor_lanes(__m128 v) {
        const __m128i t = _mm_cvttps_epi32(v);
        const __m128i went_up = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v));
        return _mm_add_epi32(t, went_up);  // adds -1 where truncation went up
    }
#endif

    void paint_block(std::uint32_t c0, std::uint32_t n) {
        const std::size_t stride = fb_.width;
        std::uint32_t* const strip = fb_.pixels.data() + c0;
        std::uint32_t all_sky_end = fb_.height;
        for (std::uint32_t i = 0; i < n; ++i) all_sky_end = std::min(all_sky_end, runs_[i].sky_end);

        // Rows that are sky across the whole block: one colour per row.
        SkyGradient::Cursor sky(sky_, 0);
        if (n == kBlockColumns) {
            for (std::uint32_t r = 0; r < all_sky_end; ++r, sky.next()) fill_block_row(strip + r * stride, sky.colour());
        } else {
            for (std::uint32_t r = 0; r < all_sky_end; ++r, sky.next()) fill_span(strip + r * stride, n, sky.colour());
        }

        // The rest band by band; each column resumes at its next run.
        std::array<std::uint32_t, kBlockColumns> next_run{};  // run next_run - 1 comes next
        for (std::uint32_t i = 0; i < n; ++i) next_run[i] = runs_[i].count;
        for (std::uint32_t r0 = all_sky_end; r0 < fb_.height;) {
            const std::uint32_t r1 = r0 + std::min(kBandRows, fb_.height - r0);
            for (std::uint32_t i = 0; i < n; ++i) {
                const ColumnRuns& col = runs_[i];
                std::uint32_t* const px = tile_.data() + std::size_t{i} * kBandRows;  // row r at px[r - r0]
                std::uint32_t r = r0;
                if (r < col.sky_end) {
                    const std::uint32_t end = std::min(col.sky_end, r1);
                    for (SkyGradient::Cursor c(sky_, r); r < end; ++r, c.next()) px[r - r0] = c.colour();
                }
                std::uint32_t& j = next_run[i];
                while (r < r1) {
                    const std::uint32_t bottom = j == 1 ? fb_.height : col.top[j - 2];
                    const std::uint32_t end = std::min(bottom, r1);
                    fill_span(px + (r - r0), end - r, col.colour[j - 1]);
                    r = end;
                    if (end == bottom) --j;
                }
            }
            transpose_tile(strip + std::size_t{r0} * stride, stride, n, r1 - r0);
            r0 = r1;
        }
    }

    // Writes the tile's columns (column-major, kBandRows apart) as rows of
    // the frame.
    void transpose_tile(std::uint32_t* out, std::size_t stride, std::uint32_t columns, std::uint32_t rows) const {
        const std::uint32_t* const tile = tile_.data();
        std::uint32_t r = 0;
#if defined(__SSE2__)
        const std::uint32_t groups = columns / 4 * 4;
        for (; r + 4 <= rows; r += 4) {
            std::uint32_t* const o = out + r * stride;
            for (std::uint32_t g = 0; g < groups; g += 4) {
                const std::uint32_t* t = tile + std::size_t{g} * kBandRows + r;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + kBandRows));
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 2 * kBandRows));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 3 * kBandRows));
                const __m128i ab_low = _mm_unpacklo_epi32(a, b);
                const __m128i cd_low = _mm_unpacklo_epi32(c, d);
                const __m128i ab_high = _mm_unpackhi_epi32(a, b);
                const __m128i cd_high = _mm_unpackhi_epi32(c, d);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + g), _mm_unpacklo_epi64(ab_low, cd_low));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + stride + g), _mm_unpackhi_epi64(ab_low, cd_low));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * stride + g), _mm_unpacklo_epi64(ab_high, cd_high));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * stride + g), _mm_unpackhi_epi64(ab_high, cd_high));
            }
            for (std::uint32_t i = groups; i < columns; ++i) {
                for (std::uint32_t k = 0; k < 4; ++k) o[k * stride + i] = tile[std::size_t{i} * kBandRows + r + k];
            }
        }
#endif
        for (; r < rows; ++r) {
            for (std::uint32_t i = 0; i < columns; ++i) out[r * stride + i] = tile[std::size_t{i} * kBandRows + r];
        }
    }

    static void fill_block_row(std::uint32_t* p, std::uint32_t colour) {
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(static_cast<std::int32_t>(colour));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), v);
#else
        std::fill_n(p, kBlockColumns, colour);
#endif
    }

    static void fill_span(std::uint32_t* p, std::size_t n, std::uint32_t colour) {
#if defined(__SSE2__)
        if (n >= 4) {
            const __m128i v = _mm_set1_epi32(static_cast<std::int32_t>(colour));
            std::size_t i = 0;
            for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
            if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), v);  // overlaps the last store
            return;
        }
#endif
        for (std::size_t i = 0; i < n; ++i) p[i] = colour;
    }

    Framebuffer& fb_;
    const Camera& cam_;
    const std::uint8_t* heights_;
    const std::uint8_t* colours_;
    const std::uint32_t* palette_;
    std::size_t terrain_width_;
    std::uint64_t terrain_size_;
    AxisWrap wrap_x_;
    AxisWrap wrap_z_;
    float half_width_;
    SkyGradient sky_;
    std::array<float, 256> height_term_;
    std::array<std::uint32_t, kMaxSamples> stop_row_;
    std::array<ColumnRuns, kBlockColumns> runs_;
    std::array<std::uint32_t, kBandRows * kBlockColumns> tile_;
};

}  // namespace

void draw_sky_and_terrain(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera) {
    TerrainPass(framebuffer, terrain, camera).run();
}

}  // namespace vh
