#include "core/cpu_features.hpp"

#include <algorithm>

namespace vh {
namespace {

constinit SimdLevel level_limit = SimdLevel::Avx512;

}  // namespace

SimdLevel processor_simd_level() {
#if defined(VH_AVX2_CODE)
    // The check also asks the operating system whether it saves the wide
    // registers (and, for AVX-512, the mask registers).
    static const SimdLevel level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
            return SimdLevel::Avx512;
        return __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Baseline;
    }();
    return level;
#else
    return SimdLevel::Baseline;
#endif
}

SimdLevel simd_level() { return std::min(processor_simd_level(), level_limit); }

void limit_simd_level(SimdLevel level) { level_limit = level; }

}  // namespace vh
