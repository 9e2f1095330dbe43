#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vh {

// Sets n pixels from p on to one colour, four at a time where there are at
// least four (the compiler does not vectorise such a loop at -O2 by
// itself). The last store may overlap the one before it.
inline void fill_pixels(std::uint32_t* p, std::size_t n, std::uint32_t colour) {
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i v = _mm_set1_epi32(static_cast<std::int32_t>(colour));
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
        if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), v);
        return;
    }
#elif defined(__wasm_simd128__)
    if (n >= 4) {
        const v128_t v = wasm_i32x4_splat(static_cast<std::int32_t>(colour));
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4) wasm_v128_store(p + i, v);
        if (i < n) wasm_v128_store(p + n - 4, v);
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) p[i] = colour;
}

// The same with stores that go around the caches wherever they cover whole
// aligned 16-byte pieces, for wide fills over pixels already drawn: a
// plain store first reads the line it writes, which for a large frame
// comes from memory. Call stream_fence() when the fills are done.
inline void stream_pixels(std::uint32_t* p, std::size_t n, std::uint32_t colour) {
#if defined(__SSE2__)
    std::uint32_t* const end = p + n;
    for (; p < end && reinterpret_cast<std::uintptr_t>(p) % 16 != 0; ++p) *p = colour;
    const __m128i v = _mm_set1_epi32(static_cast<std::int32_t>(colour));
    for (; end - p >= 4; p += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    for (; p < end; ++p) *p = colour;
#else
    fill_pixels(p, n, colour);
#endif
}

// Frames up to this many bytes mostly stay in the caches from one frame to
// the next; larger ones (3840 x 2160 is 33 MB) are better written around
// the caches where whole lines are written, which spares reading every line
// from memory before overwriting it. Streaming a 1280 x 720 frame costs
// more than it saves.
constexpr std::size_t kCachedFrameBytes = std::size_t{16} << 20;

inline bool frame_leaves_caches(std::uint32_t width, std::uint32_t height) {
    return std::size_t{width} * height * 4 > kCachedFrameBytes;
}

// Orders the streamed stores before everything that follows them.
inline void stream_fence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace vh
