// The ways this processor fills a framebuffer with one colour, to find the
// fastest: the memory limit that a frame is measured against. Each way is
// built for every vector level and runs at the widest one the processor
// has, chosen at run time by the same check as the renderer's lanes.
//
// - plain: std::fill, as the compiler makes it for the baseline processor;
// - vector: stores of a whole vector register (16, 32 or 64 bytes);
// - stream: the same stores around the caches;
// - string: the processor's string store (rep stosd), which fast-string
//   processors carry out a whole line at a time.
//
// And a reporter that prints every benchmark's best time as a multiple of
// the best fill of the same framebuffer, whichever way that was.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/cpu_features.hpp"

namespace vh::bench {

enum class FillWay { Plain, Vector, Stream, String };

namespace fill_detail {

// Stores up to the first address aligned to `bytes`, then returns it.
inline std::uint32_t* align_to(std::uint32_t* p, std::uint32_t* end, std::size_t bytes, std::uint32_t colour) {
    while (p < end && reinterpret_cast<std::uintptr_t>(p) % bytes != 0) *p++ = colour;
    return p;
}

#if defined(__x86_64__)
// The aligned middle of a fill with 16-byte registers, then the rest.
inline void vector16(std::uint32_t* p, std::uint32_t* end, std::uint32_t colour, bool stream) {
    p = align_to(p, end, 16, colour);
    const __m128i v = _mm_set1_epi32(static_cast<std::int32_t>(colour));
    for (; end - p >= 4; p += 4) {
        if (stream) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
        } else {
            _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        }
    }
    while (p < end) *p++ = colour;
    if (stream) _mm_sfence();
}

__attribute__((target("avx2"))) inline void vector32(std::uint32_t* p, std::uint32_t* end, std::uint32_t colour,
                                                     bool stream) {
    p = align_to(p, end, 32, colour);
    const __m256i v = _mm256_set1_epi32(static_cast<std::int32_t>(colour));
    for (; end - p >= 8; p += 8) {
        if (stream) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
        } else {
            _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
        }
    }
    while (p < end) *p++ = colour;
    if (stream) _mm_sfence();
}

__attribute__((target("avx512f"))) inline void vector64(std::uint32_t* p, std::uint32_t* end, std::uint32_t colour,
                                                        bool stream) {
    p = align_to(p, end, 64, colour);
    const __m512i v = _mm512_set1_epi32(static_cast<std::int32_t>(colour));
    for (; end - p >= 16; p += 16) {
        if (stream) {
            _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v);
        } else {
            _mm512_store_si512(reinterpret_cast<__m512i*>(p), v);
        }
    }
    while (p < end) *p++ = colour;
    if (stream) _mm_sfence();
}

inline void string_store(std::uint32_t* p, std::size_t n, std::uint32_t colour) {
    asm volatile("rep stosl" : "+D"(p), "+c"(n) : "a"(colour) : "memory");
}
#endif

}  // namespace fill_detail

// Sets the n pixels from p to `colour` the given way.
inline void fill_way(FillWay way, std::uint32_t* p, std::size_t n, std::uint32_t colour) {
#if defined(__x86_64__)
    if (way == FillWay::String) return fill_detail::string_store(p, n, colour);
    if (way != FillWay::Plain) {
        const bool stream = way == FillWay::Stream;
        switch (simd_level()) {
        case SimdLevel::Avx512: return fill_detail::vector64(p, p + n, colour, stream);
        case SimdLevel::Avx2: return fill_detail::vector32(p, p + n, colour, stream);
        case SimdLevel::Baseline: return fill_detail::vector16(p, p + n, colour, stream);
        }
    }
#else
    (void)way;
#endif
    std::fill(p, p + n, colour);
}

// The register width the vector ways use here, in bytes.
inline int vector_bytes() {
    switch (simd_level()) {
    case SimdLevel::Avx512: return 64;
    case SimdLevel::Avx2: return 32;
    case SimdLevel::Baseline: break;
    }
    return 16;
}

// The console report and, after the run, every benchmark's best CPU time as
// a multiple of the best of the fill benchmarks (names starting with
// `prefix`) at the same arguments ("1280/720").
class TrueFillReporter : public benchmark::ConsoleReporter {
public:
    explicit TrueFillReporter(std::string prefix) : prefix_(std::move(prefix)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min") continue;
            times_[run.run_name.function_name][run.run_name.args] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::map<std::string, std::pair<double, std::string>> best;  // by arguments
        for (const auto& [name, by_arguments] : times_) {
            if (!name.starts_with(prefix_)) continue;
            for (const auto& [arguments, time] : by_arguments) {
                auto [it, added] = best.try_emplace(arguments, time, name);
                if (!added && time < it->second.first) it->second = {time, name};
            }
        }
        if (best.empty()) return;
        std::printf("\nThe true fill (the fastest way this processor fills the framebuffer; vectors of %d bytes):\n",
                    vector_bytes());
        for (const auto& [arguments, way] : best)
            std::printf("  %-22s %10.1f us  %s\n", arguments.c_str(), way.first, way.second.c_str());
        std::printf("\nBest CPU time, and as a multiple of the true fill of the same framebuffer:\n");
        for (const auto& [name, by_arguments] : times_) {
            for (const auto& [arguments, time] : by_arguments) {
                const auto base = best.find(arguments);
                if (base == best.end()) continue;
                std::printf("  %-26s %-22s %10.1f us %6.2fx\n", name.c_str(), arguments.c_str(), time,
                            time / base->second.first);
            }
        }
    }

private:
    std::string prefix_;
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace vh::bench
