#pragma once

namespace vh {

// The vector instruction sets the drawing code is built for, narrowest
// first; every level draws the same pixels. Baseline is what every
// processor of the platform has (SSE2 on x86-64: four lanes; in the
// browser WebAssembly's SIMD128, four lanes, chosen when the module is
// built, as every current browser runs it); Avx2 works eight lanes at a
// time and Avx512 sixteen.
enum class SimdLevel { Baseline, Avx2, Avx512 };

// The widest level this processor runs, checked once.
SimdLevel processor_simd_level();

// The level the drawing code works at: the processor's, unless a lower
// limit is set.
SimdLevel simd_level();

// Holds the drawing code at `level` or below, never above what the
// processor runs, so that tests and fuzz targets draw at every level
// through the same entry points. Nothing else sets it.
void limit_simd_level(SimdLevel level);

}  // namespace vh

// Where the build has the wider levels, VH_AVX2_CODE and VH_AVX512_CODE are
// defined, and the functions defined between VH_BEGIN_AVX2_CODE and
// VH_END_AVX2_CODE (VH_BEGIN_AVX512_CODE, VH_END_AVX512_CODE) are compiled
// for that level; they run only when simd_level() is at least that level.
// Templates defined before the region (the standard library's) keep the
// baseline instructions wherever they are used, so no wider copy of them
// can stand in for a baseline one.
//
// The AVX-512 level is the one every processor with AVX-512 since 2017
// has: the foundation with the byte, word, double-word and 256-bit forms.
#if defined(__x86_64__)
#define VH_AVX2_CODE 1
#define VH_AVX512_CODE 1
#if defined(__clang__)
#define VH_BEGIN_AVX2_CODE _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define VH_END_AVX2_CODE _Pragma("clang attribute pop")
// (_Pragma takes one string literal, so the line is long.)
#define VH_BEGIN_AVX512_CODE _Pragma("clang attribute push(__attribute__((target(\"avx2,avx512f,avx512bw,avx512dq,avx512vl\"))), apply_to = function)")
#define VH_END_AVX512_CODE _Pragma("clang attribute pop")
#else
#define VH_BEGIN_AVX2_CODE _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define VH_END_AVX2_CODE _Pragma("GCC pop_options")
#define VH_BEGIN_AVX512_CODE \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,avx512f,avx512bw,avx512dq,avx512vl\")")
#define VH_END_AVX512_CODE _Pragma("GCC pop_options")
#endif
#endif
