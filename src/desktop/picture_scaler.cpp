#include "desktop/picture_scaler.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vh {

ScreenRect fit_picture(std::uint32_t picture_width, std::uint32_t picture_height, std::uint32_t window_width,
                       std::uint32_t window_height) {
    if (picture_width == 0 || picture_height == 0) return {};
    const std::uint64_t pw = picture_width, ph = picture_height, ww = window_width, wh = window_height;
    std::uint64_t w = ww, h = wh;
    if (ww * ph > wh * pw)
        w = (pw * wh + ph / 2) / ph;  // the window is wider: margins left and right
    else
        h = (ph * ww + pw / 2) / pw;  // taller (or the same shape): above and below
    return {static_cast<std::uint32_t>((ww - w) / 2), static_cast<std::uint32_t>((wh - h) / 2),
            static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

namespace {

// Weights are whole 256ths. A weighted sum of 8-bit channels down the
// picture fits 16 bits; halved (rounded), it fits a signed 16-bit lane,
// and weighted again across it stays below 2^23.
constexpr std::uint32_t kWhole = 256;
constexpr std::uint32_t kShift = 15;  // removes both weights and the halving

template <typename V, typename T>
V load(const T* at) {
    V v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// One channel summed down `count` rows, weighted, and halved.
std::int16_t sum_column(const std::uint8_t* at, std::size_t stride_bytes, const std::uint16_t* weights,
                        std::uint32_t count) {
    std::uint32_t s = 0;
    for (std::uint32_t r = 0; r < count; ++r) s += weights[r] * at[r * stride_bytes];
    return static_cast<std::int16_t>((s + 1) >> 1);
}

#if defined(__SSE2__)

// Sums `count` rows of `n` bytes, each times its weight, into 16-bit lanes,
// halved. kRows, when not 0, is the count known in advance, so that the
// rows' weights stay in registers.
template <std::uint32_t kRows>
void sum_rows_of(const std::uint8_t* first, std::size_t stride_bytes, const std::uint16_t* weights,
                 std::uint32_t count, std::int16_t* sums, std::size_t n) {
    if constexpr (kRows != 0) count = kRows;
    __m128i held[kRows == 0 ? 1 : kRows];
    if constexpr (kRows != 0)
        for (std::uint32_t r = 0; r < kRows; ++r) held[r] = _mm_set1_epi16(static_cast<std::int16_t>(weights[r]));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i lo = zero, hi = zero;
        for (std::uint32_t r = 0; r < count; ++r) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + r * stride_bytes + i));
            __m128i w;
            if constexpr (kRows != 0)
                w = held[r];
            else
                w = _mm_set1_epi16(static_cast<std::int16_t>(weights[r]));
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w));
        }
        // The unsigned average with zero halves with rounding.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), _mm_avg_epu16(lo, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), _mm_avg_epu16(hi, zero));
    }
    for (; i < n; ++i) sums[i] = sum_column(first + i, stride_bytes, weights, count);
}

void sum_rows(const std::uint8_t* first, std::size_t stride_bytes, const std::uint16_t* weights,
              std::uint32_t count, std::int16_t* sums, std::size_t n) {
    switch (count) {
    case 1: return sum_rows_of<1>(first, stride_bytes, weights, count, sums, n);
    case 2: return sum_rows_of<2>(first, stride_bytes, weights, count, sums, n);
    case 3: return sum_rows_of<3>(first, stride_bytes, weights, count, sums, n);
    case 4: return sum_rows_of<4>(first, stride_bytes, weights, count, sums, n);
    default: return sum_rows_of<0>(first, stride_bytes, weights, count, sums, n);
    }
}

// One output pixel from the row sums of the input pixels it covers, with
// `span` weights (kSpan, when not 0, is the span known in advance). Pixels
// go in pairs through one multiply-add: their channels are interleaved so
// that each channel's two values meet the two weights.
template <std::uint32_t kSpan>
std::uint32_t blend(const std::int16_t* sums, const std::uint16_t* weights, std::uint32_t span) {
    if constexpr (kSpan != 0) span = kSpan;
    __m128i sum = _mm_setzero_si128();
    for (std::uint32_t t = 0; t < span; t += 2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * t));
        const __m128i w = _mm_set1_epi32(load<std::int32_t>(weights + t));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(v, _mm_srli_si128(v, 8)), w));
    }
    sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (kShift - 1))), kShift);
    const __m128i words = _mm_packs_epi32(sum, sum);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) & 0xFFFFFF;
}

#else

void sum_rows(const std::uint8_t* first, std::size_t stride_bytes, const std::uint16_t* weights,
              std::uint32_t count, std::int16_t* sums, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) sums[i] = sum_column(first + i, stride_bytes, weights, count);
}

template <std::uint32_t>
std::uint32_t blend(const std::int16_t* sums, const std::uint16_t* weights, std::uint32_t span) {
    std::uint32_t pixel = 0;
    for (std::uint32_t c = 0; c < 3; ++c) {
        std::int32_t sum = 0;
        for (std::uint32_t t = 0; t < span; ++t) sum += weights[t] * sums[4 * t + c];
        pixel |= static_cast<std::uint32_t>((sum + (1 << (kShift - 1))) >> kShift) << (8 * c);
    }
    return pixel;
}

#endif

}  // namespace

void PictureScaler::Axis::set(std::uint32_t from_size, std::uint32_t to_size) {
    if (from == from_size && to == to_size) return;
    from = from_size;
    to = to_size;
    first.assign(to_size, 0);
    count.assign(to_size, 0);
    // Output pixel i covers input [i * from / to, (i + 1) * from / to); in
    // units of 1 / to, input pixel c covers [c * to, (c + 1) * to).
    auto covered = [&](std::uint32_t i) {
        const std::uint64_t lo = std::uint64_t{i} * from_size, hi = lo + from_size;
        const auto c0 = static_cast<std::uint32_t>(lo / to_size);
        return std::pair{c0, static_cast<std::uint32_t>((hi - 1) / to_size) - c0 + 1};
    };
    span = 2;
    for (std::uint32_t i = 0; i < to_size; ++i) span = std::max(span, (covered(i).second + 1) / 2 * 2);
    weights.assign(std::size_t{to_size} * span, 0);
    for (std::uint32_t i = 0; i < to_size; ++i) {
        const std::uint64_t lo = std::uint64_t{i} * from_size, hi = lo + from_size;
        auto [c0, n] = covered(i);
        std::uint16_t* w = &weights[std::size_t{i} * span];
        std::uint32_t sum = 0, largest = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint64_t c = c0 + k;
            const std::uint64_t overlap = std::min((c + 1) * to_size, hi) - std::max(c * to_size, lo);
            w[k] = static_cast<std::uint16_t>((overlap * kWhole + from_size / 2) / from_size);
            if (w[k] > w[largest]) largest = k;
            sum += w[k];
        }
        // Rounding may leave the weights a little off 256; the largest takes
        // the difference, so a flat picture stays exactly flat.
        w[largest] = static_cast<std::uint16_t>(w[largest] + kWhole - sum);
        // Slivers that rounded to nothing are not read at all.
        while (n > 1 && w[n - 1] == 0) --n;
        while (n > 1 && w[0] == 0) {
            std::copy(w + 1, w + n, w);
            w[--n] = 0;
            ++c0;
        }
        first[i] = c0;
        count[i] = n;
    }
}

bool PictureScaler::Axis::same_taps(std::uint32_t a, std::uint32_t b) const {
    return first[a] == first[b] && std::equal(weights.begin() + std::ptrdiff_t{a} * span,
                                              weights.begin() + std::ptrdiff_t{a + 1} * span,
                                              weights.begin() + std::ptrdiff_t{b} * span);
}

void PictureScaler::set_sizes(std::uint32_t from_width, std::uint32_t from_height, std::uint32_t to_width,
                              std::uint32_t to_height) {
    across_.set(from_width, to_width);
    down_.set(from_height, to_height);
    row_sums_.assign((std::size_t{from_width} + across_.span) * 4, 0);
}

template <std::uint32_t kSpan>
void PictureScaler::blend_row(std::uint32_t* to, std::uint32_t set_bits) const {
    const std::uint32_t span = across_.span;
    const std::int16_t* sums = row_sums_.data();
    const std::uint16_t* weights = across_.weights.data();
    for (std::uint32_t x = 0; x < across_.to; ++x)
        to[x] = blend<kSpan>(sums + std::size_t{across_.first[x]} * 4, weights + std::size_t{x} * span, span) |
                set_bits;
}

void PictureScaler::scale(const std::uint32_t* from, std::size_t from_stride, std::uint32_t* to,
                          std::size_t to_stride, std::uint32_t set_bits) {
    const std::size_t row_bytes = std::size_t{across_.to} * 4;
    // Each output pixel of a row lies inside one input pixel: a whole-number
    // enlargement across (or the same width).
    const bool single_across = std::all_of(across_.count.begin(), across_.count.end(), [](std::uint32_t n) {
        return n == 1;
    });
    for (std::uint32_t y = 0; y < down_.to; ++y) {
        std::uint32_t* out = to + y * to_stride;
        // Rows made from the same input rows alike are the same: an
        // enlargement draws each once and copies it.
        if (y > 0 && down_.same_taps(y, y - 1)) {
            std::memcpy(out, out - to_stride, row_bytes);
            continue;
        }
        const std::uint32_t* first_row = from + down_.first[y] * from_stride;
        if (down_.count[y] == 1 && single_across) {
            if (across_.from == across_.to && set_bits == 0) {
                std::memcpy(out, first_row, row_bytes);
            } else {
                for (std::uint32_t x = 0; x < across_.to; ++x) out[x] = first_row[across_.first[x]] | set_bits;
            }
            continue;
        }
        // Sum the input rows, weighted, channel by channel, then blend the
        // sums across.
        sum_rows(reinterpret_cast<const std::uint8_t*>(first_row), from_stride * 4,
                 &down_.weights[std::size_t{y} * down_.span], down_.count[y], row_sums_.data(),
                 std::size_t{across_.from} * 4);
        switch (across_.span) {
        case 2: blend_row<2>(out, set_bits); break;
        case 4: blend_row<4>(out, set_bits); break;
        default: blend_row<0>(out, set_bits); break;
        }
    }
}

}  // namespace vh
