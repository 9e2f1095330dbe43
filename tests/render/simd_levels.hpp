#pragma once

#include <string_view>
#include <vector>

#include "core/cpu_features.hpp"

namespace vh::test {

// Every vector width this processor runs, narrowest first: the drawing
// tests draw at each in turn.
inline std::vector<SimdLevel> simd_levels() {
    std::vector<SimdLevel> levels{SimdLevel::Baseline};
    if (processor_simd_level() == SimdLevel::Avx2) levels.push_back(SimdLevel::Avx2);
    return levels;
}

inline std::string_view simd_level_name(SimdLevel level) { return level == SimdLevel::Avx2 ? "AVX2" : "baseline"; }

// Holds the drawing code at one level for the life of the object.
class SimdLevelLimit {
public:
    explicit SimdLevelLimit(SimdLevel level) { limit_simd_level(level); }
    ~SimdLevelLimit() { limit_simd_level(processor_simd_level()); }
    SimdLevelLimit(const SimdLevelLimit&) = delete;
    SimdLevelLimit& operator=(const SimdLevelLimit&) = delete;
};

}  // namespace vh::test
