#include "render/terrain_pass.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/numeric.hpp"
#include "render/pixel_fill.hpp"
#include "render/sky_gradient.hpp"
#include "render/view_constants.hpp"

// How the terrain is drawn fast without changing a single pixel of the plain
// column-by-column march:
//
// - The sample distances and fog weights are the same for every column, so
//   they are computed at compile time; the part of the projection that
//   depends on the height byte is computed once per frame. Both use exactly
//   the operations of the plain march, in the same order.
// - Neighbouring columns are marched side by side in SIMD lanes (the
//   distance of a step is shared), each lane keeping its own lowest free
//   row. Lane arithmetic is IEEE single precision like the scalar code, and
//   no multiply-add is ever fused.
// - A column stops as soon as even the tallest possible terrain at every
//   later step would project at or below its lowest free row; that changes
//   nothing, as such samples could not be drawn.
// - A block of 16 neighbouring columns (one 64-byte line of each row) is
//   marched into a column-major buffer, where the runs of a column are
//   contiguous and fill with vector stores. The buffer is then transposed
//   into the frame, a few rows at a time across the block. Painting columns
//   straight into the frame would put every pixel on its own cache line,
//   and frame widths such as 1280 or 3840 map a column's rows onto a
//   handful of cache sets.
// - Rows that are sky across a whole block are filled row-wise, and each
//   pixel of the frame is written once.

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
    // a mod size for any 32-bit a (Lemire's method).
    std::uint32_t remainder(std::uint32_t a) const {
        const std::uint64_t low = magic_ * a;
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(low) * size_) >> 64);
    }

    std::uint32_t size_;
    bool power_of_two_;
    std::uint64_t magic_;
};

constexpr std::uint32_t kBlockColumns = 16;  // 64 bytes of a frame row
// 16 columns of up to 2304 rows: 144 KiB, in the second-level cache. Taller
// frames march fewer columns at a time; a frame taller than the whole
// buffer is drawn straight into its columns.
constexpr std::size_t kColumnBufferPixels = std::size_t{kBlockColumns} * 2304;

// Projected rows from the SIMD lanes are exact up to this value; anything
// at or above it lies below every row of any frame that fits in memory.
constexpr float kLargestLaneRow = 2147483520.0f;  // the largest float below 2^31

#if defined(__SSE2__)
#define VH_TARGET_AVX2 __attribute__((target("avx2")))

// Fills rows [top, end) of a buffer column with vector stores, working
// upwards from `end`; the last store may also cover a few rows above `top`.
// Those rows are always written again later (by a farther sample or by the
// sky), so only rows from `end` down, which hold nearer terrain, are kept.
inline void fill_rows_up(std::uint32_t* column, std::uint32_t top, std::uint32_t end, std::uint32_t colour) {
    if (end >= 4) {
        const __m128i v = _mm_set1_epi32(static_cast<std::int32_t>(colour));
        std::uint32_t r = end - 4;
        for (;;) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(column + r), v);
            if (r <= top) return;
            r = r >= 4 ? r - 4 : 0;
        }
    }
    for (std::uint32_t r = top; r < end; ++r) column[r] = colour;
}

VH_TARGET_AVX2 inline void fill_rows_up_avx2(std::uint32_t* column, std::uint32_t top, std::uint32_t end,
                                             std::uint32_t colour) {
    if (end >= 8) {
        const __m256i v = _mm256_set1_epi32(static_cast<std::int32_t>(colour));
        std::uint32_t r = end - 8;
        for (;;) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(column + r), v);
            if (r <= top) return;
            r = r >= 8 ? r - 8 : 0;
        }
    }
    fill_rows_up(column, top, end, colour);
}
#else
inline void fill_rows_up(std::uint32_t* column, std::uint32_t top, std::uint32_t end, std::uint32_t colour) {
    for (std::uint32_t r = top; r < end; ++r) column[r] = colour;
}
#endif

class TerrainPass {
public:
    TerrainPass(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera, TerrainSimd simd)
        : fb_(framebuffer),
          cam_(camera),
          simd_(simd),
          height_(framebuffer.height),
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
        if (height_ > kColumnBufferPixels) {
            for (std::uint32_t c = 0; c < fb_.width; ++c) march_into_frame(c);
            return;
        }
        const auto block = static_cast<std::uint32_t>(std::min<std::size_t>(kBlockColumns, kColumnBufferPixels / height_));
        // Blocks start on a cache line where the frame's rows all share one
        // alignment; the first block is narrower to get there.
        std::uint32_t first = block;
        const auto address = reinterpret_cast<std::uintptr_t>(fb_.pixels.data());
        if (block == kBlockColumns && fb_.width % kBlockColumns == 0 && address % 16 == 0) {
            first = static_cast<std::uint32_t>((64 - address % 64) % 64 / 4);
            if (first == 0) first = block;
        }
        for (std::uint32_t c0 = 0; c0 < fb_.width;) {
            const std::uint32_t n = std::min(c0 == 0 ? first : block, fb_.width - c0);
            march_block(c0, n);
            write_block(c0, n);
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

    // blend(palette colour, fog colour, fog weight of step k), with the fog's
    // terms taken from the table.
    std::uint32_t sample_colour(std::size_t index, std::size_t k) const {
        const std::uint32_t c = palette_[colours_[index]];
        const std::uint32_t red_blue = ((c & 0xFF00FFu) * kRaySteps.keep[k] + kRaySteps.fog_red_blue[k]) >> 8;
        const std::uint32_t green = ((c & 0x00FF00u) * kRaySteps.keep[k] + kRaySteps.fog_green[k]) >> 8;
        return (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
    }

    std::uint32_t* buffer_column(std::uint32_t i) { return column_buffer_.data() + std::size_t{i} * height_; }

    // Marches columns c0 .. c0 + n - 1 into the column buffer, recording
    // where each one's sky ends.
    void march_block(std::uint32_t c0, std::uint32_t n) {
        std::uint32_t i = 0;
#if defined(__SSE2__)
        // The lanes compare rows as signed 32-bit values.
        if (height_ <= kLargestLaneRow) {
            if (simd_ == TerrainSimd::Avx2) {
                for (; i + 8 <= n; i += 8) march_lanes_avx2(c0 + i, i);
            }
            for (; i + 4 <= n; i += 4) march_lanes(c0 + i, i);
        }
#endif
        for (; i < n; ++i) march_column(c0 + i, i);
    }

    // The plain march of one column.
    void march_column(std::uint32_t column, std::uint32_t i) {
        float dx, dz;
        ray(column, dx, dz);
        std::uint32_t* const out = buffer_column(i);
        std::uint32_t lowest_free = height_;
        for (std::size_t k = 0; k < kMaxSamples && lowest_free > stop_row_[k]; ++k) {
            const float d = kRaySteps.distance[k];
            const std::size_t index = wrap_x_(cam_.eye_x + dx * d) + wrap_z_(cam_.eye_z + dz * d) * terrain_width_;
            const std::uint32_t p = project(heights_[index], d);
            if (p < lowest_free) {
                fill_rows_up(out, p, lowest_free, sample_colour(index, k));
                lowest_free = p;
            }
        }
        sky_end_[i] = lowest_free;
    }

    // The plain march straight into a frame column, for frames too tall for
    // the column buffer.
    void march_into_frame(std::uint32_t column) {
        float dx, dz;
        ray(column, dx, dz);
        const std::size_t stride = fb_.width;
        std::uint32_t* const out = fb_.pixels.data() + column;
        std::uint32_t lowest_free = height_;
        for (std::size_t k = 0; k < kMaxSamples && lowest_free > stop_row_[k]; ++k) {
            const float d = kRaySteps.distance[k];
            const std::size_t index = wrap_x_(cam_.eye_x + dx * d) + wrap_z_(cam_.eye_z + dz * d) * terrain_width_;
            const std::uint32_t p = project(heights_[index], d);
            if (p < lowest_free) {
                const std::uint32_t colour = sample_colour(index, k);
                for (std::uint32_t r = p; r < lowest_free; ++r) out[r * stride] = colour;
                lowest_free = p;
            }
        }
        SkyGradient::Cursor sky(sky_, 0);
        for (std::uint32_t r = 0; r < lowest_free; ++r, sky.next()) out[r * stride] = sky.colour();
    }

#if defined(__SSE2__)
    // The march of four neighbouring columns at once.
    void march_lanes(std::uint32_t column, std::uint32_t first) {
        alignas(16) float dxs[4], dzs[4];
        for (std::uint32_t l = 0; l < 4; ++l) ray(column + l, dxs[l], dzs[l]);
        const __m128 dx = _mm_load_ps(dxs);
        const __m128 dz = _mm_load_ps(dzs);
        const __m128 eye_x = _mm_set1_ps(cam_.eye_x);
        const __m128 eye_z = _mm_set1_ps(cam_.eye_z);
        const __m128 horizon = _mm_set1_ps(cam_.horizon);
        const __m128 limit = _mm_set1_ps(2147483648.0f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 zero = _mm_setzero_ps();
        const __m128 largest_row = _mm_set1_ps(kLargestLaneRow);
        const __m128i mask_x = _mm_set1_epi32(static_cast<std::int32_t>(wrap_x_.mask()));
        const __m128i mask_z = _mm_set1_epi32(static_cast<std::int32_t>(wrap_z_.mask()));
        // Power-of-two sides whose product fits in 32 bits: the whole index
        // is masks, a shift and an or.
        const bool masks = wrap_x_.power_of_two() && wrap_z_.power_of_two() && terrain_size_ <= (std::uint64_t{1} << 32);
        const __m128i row_shift = _mm_cvtsi32_si128(std::countr_zero(static_cast<std::uint32_t>(terrain_width_)));
        __m128i lowest_free = _mm_set1_epi32(static_cast<std::int32_t>(height_));

        alignas(16) std::uint32_t index32[4];
        alignas(16) std::int32_t cols[4], rows[4], ps[4], free_rows[4];
        alignas(16) std::size_t index[4];
        for (std::size_t k = 0; k < kMaxSamples; ++k) {
            const __m128i stop = _mm_set1_epi32(static_cast<std::int32_t>(std::min<std::uint32_t>(stop_row_[k], 0x7FFFFFFF)));
            if (_mm_movemask_epi8(_mm_cmpgt_epi32(lowest_free, stop)) == 0) break;

            const __m128 d = _mm_set1_ps(kRaySteps.distance[k]);
            const __m128 x = _mm_add_ps(eye_x, _mm_mul_ps(dx, d));
            const __m128 z = _mm_add_ps(eye_z, _mm_mul_ps(dz, d));
            // Both within 32 bits (a comparison with NaN is false).
            const __m128 in_range = _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, x), limit),
                                               _mm_cmplt_ps(_mm_andnot_ps(sign, z), limit));
            const bool fast = _mm_movemask_ps(in_range) == 0xF;
            if (fast && masks) {
                const __m128i row_start = _mm_sll_epi32(_mm_and_si128(floor_lanes(z), mask_z), row_shift);
                _mm_store_si128(reinterpret_cast<__m128i*>(index32),
                                _mm_or_si128(_mm_and_si128(floor_lanes(x), mask_x), row_start));
                for (std::uint32_t l = 0; l < 4; ++l) index[l] = index32[l];
            } else if (fast) {
                _mm_store_si128(reinterpret_cast<__m128i*>(cols), floor_lanes(x));
                _mm_store_si128(reinterpret_cast<__m128i*>(rows), floor_lanes(z));
                for (std::uint32_t l = 0; l < 4; ++l) {
                    index[l] = wrap_x_.wrap(cols[l]) + std::size_t{wrap_z_.wrap(rows[l])} * terrain_width_;
                }
            } else {
                // Coordinates past 32 bits or not a number: lane by lane.
                alignas(16) float xs[4], zs[4];
                _mm_store_ps(xs, x);
                _mm_store_ps(zs, z);
                for (std::uint32_t l = 0; l < 4; ++l) {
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
                _mm_store_si128(reinterpret_cast<__m128i*>(free_rows), lowest_free);
                for (unsigned lanes = static_cast<unsigned>(drawn_lanes); lanes != 0; lanes &= lanes - 1) {
                    const int l = std::countr_zero(lanes);
                    fill_rows_up(buffer_column(first + l), static_cast<std::uint32_t>(ps[l]),
                                 static_cast<std::uint32_t>(free_rows[l]), sample_colour(index[l], k));
                }
                lowest_free = _mm_or_si128(_mm_and_si128(drawn, p), _mm_andnot_si128(drawn, lowest_free));
            }
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(free_rows), lowest_free);
        for (std::uint32_t l = 0; l < 4; ++l) sky_end_[first + l] = static_cast<std::uint32_t>(free_rows[l]);
    }

    // floor of values that lie strictly within the 32-bit range. The
    // truncated value converts back exactly (below 2^24 every integer is a
    // float; above it every float is already whole).
    static __m128i floor_lanes(__m128 v) {
        const __m128i t = _mm_cvttps_epi32(v);
        const __m128i went_up = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v));
        return _mm_add_epi32(t, went_up);  // adds -1 where truncation went up
    }

    VH_TARGET_AVX2 __m256 lane_terms(const std::size_t (&index)[8]) const {
        return _mm256_setr_ps(
            height_term_[heights_[index[0]]], height_term_[heights_[index[1]]], height_term_[heights_[index[2]]],
            height_term_[heights_[index[3]]], height_term_[heights_[index[4]]], height_term_[heights_[index[5]]],
            height_term_[heights_[index[6]]], height_term_[heights_[index[7]]]);
    }

    // The march of eight neighbouring columns at once, where the processor
    // has 256-bit lanes.
    VH_TARGET_AVX2 void march_lanes_avx2(std::uint32_t column, std::uint32_t first) {
        alignas(32) float dxs[8], dzs[8];
        for (std::uint32_t l = 0; l < 8; ++l) ray(column + l, dxs[l], dzs[l]);
        const __m256 dx = _mm256_load_ps(dxs);
        const __m256 dz = _mm256_load_ps(dzs);
        const __m256 eye_x = _mm256_set1_ps(cam_.eye_x);
        const __m256 eye_z = _mm256_set1_ps(cam_.eye_z);
        const __m256 horizon = _mm256_set1_ps(cam_.horizon);
        const __m256 limit = _mm256_set1_ps(2147483648.0f);
        const __m256 sign = _mm256_set1_ps(-0.0f);
        const __m256 zero = _mm256_setzero_ps();
        const __m256 largest_row = _mm256_set1_ps(kLargestLaneRow);
        const __m256i mask_x = _mm256_set1_epi32(static_cast<std::int32_t>(wrap_x_.mask()));
        const __m256i mask_z = _mm256_set1_epi32(static_cast<std::int32_t>(wrap_z_.mask()));
        const bool masks = wrap_x_.power_of_two() && wrap_z_.power_of_two() && terrain_size_ <= (std::uint64_t{1} << 32);
        const __m128i row_shift = _mm_cvtsi32_si128(std::countr_zero(static_cast<std::uint32_t>(terrain_width_)));
        __m256i lowest_free = _mm256_set1_epi32(static_cast<std::int32_t>(height_));

        alignas(32) std::int32_t cols[8], rows[8], ps[8], free_rows[8];
        alignas(32) std::size_t index[8];
        std::uint32_t* out[8];
        for (std::uint32_t l = 0; l < 8; ++l) out[l] = buffer_column(first + l);
        for (std::size_t k = 0; k < kMaxSamples; ++k) {
            const __m256i stop = _mm256_set1_epi32(static_cast<std::int32_t>(std::min<std::uint32_t>(stop_row_[k], 0x7FFFFFFF)));
            if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(lowest_free, stop)) == 0) break;

            const __m256 d = _mm256_set1_ps(kRaySteps.distance[k]);
            const __m256 x = _mm256_add_ps(eye_x, _mm256_mul_ps(dx, d));
            const __m256 z = _mm256_add_ps(eye_z, _mm256_mul_ps(dz, d));
            const __m256 in_range = _mm256_and_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, x), limit, _CMP_LT_OQ),
                                                  _mm256_cmp_ps(_mm256_andnot_ps(sign, z), limit, _CMP_LT_OQ));
            const bool fast = _mm256_movemask_ps(in_range) == 0xFF;
            __m256 term;
            if (fast && masks) {
                const __m256i xi = _mm256_cvttps_epi32(_mm256_floor_ps(x));
                const __m256i zi = _mm256_cvttps_epi32(_mm256_floor_ps(z));
                const __m256i row_start = _mm256_sll_epi32(_mm256_and_si256(zi, mask_z), row_shift);
                const __m256i i32 = _mm256_or_si256(_mm256_and_si256(xi, mask_x), row_start);
                _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_cvtepu32_epi64(_mm256_castsi256_si128(i32)));
                _mm256_store_si256(reinterpret_cast<__m256i*>(index + 4),
                                   _mm256_cvtepu32_epi64(_mm256_extracti128_si256(i32, 1)));
                term = lane_terms(index);
            } else {
                if (fast) {
                    _mm256_store_si256(reinterpret_cast<__m256i*>(cols), _mm256_cvttps_epi32(_mm256_floor_ps(x)));
                    _mm256_store_si256(reinterpret_cast<__m256i*>(rows), _mm256_cvttps_epi32(_mm256_floor_ps(z)));
                    for (std::uint32_t l = 0; l < 8; ++l) {
                        index[l] = wrap_x_.wrap(cols[l]) + std::size_t{wrap_z_.wrap(rows[l])} * terrain_width_;
                    }
                } else {
                    alignas(32) float xs[8], zs[8];
                    _mm256_store_ps(xs, x);
                    _mm256_store_ps(zs, z);
                    for (std::uint32_t l = 0; l < 8; ++l) {
                        index[l] = wrap_x_(xs[l]) + std::size_t{wrap_z_(zs[l])} * terrain_width_;
                    }
                }
                term = lane_terms(index);
            }
            const __m256 row =
                _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(_mm256_div_ps(term, d), horizon), zero), largest_row);
            const __m256i p = _mm256_cvttps_epi32(row);
            const __m256i drawn = _mm256_cmpgt_epi32(lowest_free, p);
            const int drawn_lanes = _mm256_movemask_ps(_mm256_castsi256_ps(drawn));
            if (drawn_lanes != 0) {
                _mm256_store_si256(reinterpret_cast<__m256i*>(ps), p);
                _mm256_store_si256(reinterpret_cast<__m256i*>(free_rows), lowest_free);
                for (unsigned lanes = static_cast<unsigned>(drawn_lanes); lanes != 0; lanes &= lanes - 1) {
                    const int l = std::countr_zero(lanes);
                    fill_rows_up_avx2(out[l], static_cast<std::uint32_t>(ps[l]), static_cast<std::uint32_t>(free_rows[l]),
                                      sample_colour(index[l], k));
                }
                lowest_free = _mm256_blendv_epi8(lowest_free, p, drawn);
            }
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(free_rows), lowest_free);
        for (std::uint32_t l = 0; l < 8; ++l) sky_end_[first + l] = static_cast<std::uint32_t>(free_rows[l]);
    }
#endif

    // Writes the block's columns into the frame: the sky above each
    // column's terrain goes into the buffer, rows of sky across the whole
    // block go straight to the frame, and the rest is transposed.
    void write_block(std::uint32_t c0, std::uint32_t n) {
        const std::size_t stride = fb_.width;
        std::uint32_t* const strip = fb_.pixels.data() + c0;
        std::uint32_t all_sky_end = height_;
        for (std::uint32_t i = 0; i < n; ++i) all_sky_end = std::min(all_sky_end, sky_end_[i]);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t* const out = buffer_column(i);
            SkyGradient::Cursor sky(sky_, all_sky_end);
            for (std::uint32_t r = all_sky_end; r < sky_end_[i]; ++r, sky.next()) out[r] = sky.colour();
        }

        SkyGradient::Cursor sky(sky_, 0);
        for (std::uint32_t r = 0; r < all_sky_end; ++r, sky.next()) fill_pixels(strip + r * stride, n, sky.colour());

        std::uint32_t r = all_sky_end;
        std::uint32_t done = 0;  // columns transposed by the vector code
#if defined(__SSE2__)
        if (simd_ == TerrainSimd::Avx2 && n >= 8) {
            done = n / 8 * 8;
            r = transpose_avx2(strip, all_sky_end, done);
        } else if (n >= 4) {
            done = n / 4 * 4;
            r = transpose(strip, all_sky_end, done);
        }
#endif
        // What the vector code left: the columns beyond `done`, and every
        // column of the last few rows.
        for (std::uint32_t i = done; i < n; ++i) {
            const std::uint32_t* const column = buffer_column(i);
            for (std::uint32_t y = all_sky_end; y < r; ++y) strip[y * stride + i] = column[y];
        }
        for (std::uint32_t y = r; y < height_; ++y) {
            for (std::uint32_t i = 0; i < n; ++i) strip[y * stride + i] = column_buffer_[std::size_t{i} * height_ + y];
        }
    }

#if defined(__SSE2__)
    // Rows from `top` on, four at a time, of the first `columns` columns
    // (a multiple of 4); returns the first row not written.
    std::uint32_t transpose(std::uint32_t* strip, std::uint32_t top, std::uint32_t columns) const {
        const std::size_t stride = fb_.width;
        const std::uint32_t* const buffer = column_buffer_.data();
        std::uint32_t r = top;
        for (; r + 4 <= height_; r += 4) {
            std::uint32_t* const o = strip + r * stride;
            for (std::uint32_t g = 0; g < columns; g += 4) {
                const std::uint32_t* t = buffer + std::size_t{g} * height_ + r;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + height_));
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 2 * std::size_t{height_}));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 3 * std::size_t{height_}));
                const __m128i ab_low = _mm_unpacklo_epi32(a, b);
                const __m128i cd_low = _mm_unpacklo_epi32(c, d);
                const __m128i ab_high = _mm_unpackhi_epi32(a, b);
                const __m128i cd_high = _mm_unpackhi_epi32(c, d);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + g), _mm_unpacklo_epi64(ab_low, cd_low));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + stride + g), _mm_unpackhi_epi64(ab_low, cd_low));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * stride + g), _mm_unpacklo_epi64(ab_high, cd_high));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * stride + g), _mm_unpackhi_epi64(ab_high, cd_high));
            }
        }
        return r;
    }

    // The same eight rows and eight columns at a time; `columns` is a
    // multiple of 8.
    VH_TARGET_AVX2 std::uint32_t transpose_avx2(std::uint32_t* strip, std::uint32_t top,
                                                std::uint32_t columns) const {
        const std::size_t stride = fb_.width;
        const std::size_t h = height_;
        const std::uint32_t* const buffer = column_buffer_.data();
        std::uint32_t r = top;
        for (; r + 8 <= height_; r += 8) {
            std::uint32_t* const o = strip + r * stride;
            for (std::uint32_t g = 0; g < columns; g += 8) {
                const std::uint32_t* t = buffer + g * h + r;
                const auto load = [&](std::size_t i) VH_TARGET_AVX2 {
                    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i * h));
                };
                const __m256i v0 = load(0), v1 = load(1), v2 = load(2), v3 = load(3);
                const __m256i v4 = load(4), v5 = load(5), v6 = load(6), v7 = load(7);
                // Pairs of columns, then quads, then the two 128-bit halves.
                const __m256i a0 = _mm256_unpacklo_epi32(v0, v1), a1 = _mm256_unpackhi_epi32(v0, v1);
                const __m256i a2 = _mm256_unpacklo_epi32(v2, v3), a3 = _mm256_unpackhi_epi32(v2, v3);
                const __m256i a4 = _mm256_unpacklo_epi32(v4, v5), a5 = _mm256_unpackhi_epi32(v4, v5);
                const __m256i a6 = _mm256_unpacklo_epi32(v6, v7), a7 = _mm256_unpackhi_epi32(v6, v7);
                const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
                const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
                const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
                const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
                const auto store = [&](std::size_t i, __m256i v) VH_TARGET_AVX2 {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i * stride + g), v);
                };
                store(0, _mm256_permute2x128_si256(b0, b4, 0x20));
                store(1, _mm256_permute2x128_si256(b1, b5, 0x20));
                store(2, _mm256_permute2x128_si256(b2, b6, 0x20));
                store(3, _mm256_permute2x128_si256(b3, b7, 0x20));
                store(4, _mm256_permute2x128_si256(b0, b4, 0x31));
                store(5, _mm256_permute2x128_si256(b1, b5, 0x31));
                store(6, _mm256_permute2x128_si256(b2, b6, 0x31));
                store(7, _mm256_permute2x128_si256(b3, b7, 0x31));
            }
        }
        return r;
    }
#endif

    Framebuffer& fb_;
    const Camera& cam_;
    TerrainSimd simd_;
    std::uint32_t height_;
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
    std::array<std::uint32_t, kBlockColumns> sky_end_;  // rows [0, sky_end_[i]) of column i are sky
    std::array<std::uint32_t, kColumnBufferPixels> column_buffer_;
};

}  // namespace

TerrainSimd best_terrain_simd() {
#if defined(__SSE2__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return TerrainSimd::Avx2;
#endif
    return TerrainSimd::Baseline;
}

void draw_sky_and_terrain(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera, TerrainSimd simd) {
    TerrainPass(framebuffer, terrain, camera, simd).run();
}

void draw_sky_and_terrain(Framebuffer& framebuffer, const Terrain& terrain, const Camera& camera) {
    draw_sky_and_terrain(framebuffer, terrain, camera, best_terrain_simd());
}

}  // namespace vh
