#pragma once

#include <string_view>
#include <vector>

#include "core/cpu_features.hpp"

namespace vh::test {

// Every vector width this processor runs, narrowest first: the drawing
// tests draw at each in turn.
inline std::vector<SimdLevel> simd_levels() {
    std::vector<SimdLevel> levels{SimdLevel::Baseline};
    for (const SimdLevel wider : {SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (processor_simd_level() >= wider) levels.push_back(wider);
    }
    return levels;
}

inline std::string_view simd_level_name(SimdLevel level) {
    switch (level) {
    case SimdLevel::Baseline: return "baseline";
    case SimdLevel::Avx2: return "AVX2";
    case SimdLevel::Avx512: return "AVX-512";
    }
    return "?";
}

// Why a level cannot be drawn at here, or empty when it can.
inline std::string_view missing_level(SimdLevel level) {
    if (processor_simd_level() >= level) return {};
#if defined(__wasm__)
    return "a WebAssembly build has one width, SIMD128's four lanes: the wider ones are not tested in it";
#endif
    if (level == SimdLevel::Avx512) return "this processor has no AVX-512: the 16-lane width is not tested here";
    return "this processor has no AVX2: the 8-lane width is not tested here";
}

// Holds the drawing code at one level for the life of the object.
class SimdLevelLimit {
public:
    explicit SimdLevelLimit(SimdLevel level) { limit_simd_level(level); }
    ~SimdLevelLimit() { limit_simd_level(processor_simd_level()); }
    SimdLevelLimit(const SimdLevelLimit&) = delete;
    SimdLevelLimit& operator=(const SimdLevelLimit&) = delete;
};

}  // namespace vh::test
