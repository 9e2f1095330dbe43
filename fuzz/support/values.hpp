#pragma once

#include <cstdint>
#include <limits>

#include "support/input.hpp"

namespace vh::fuzz {

// A float for a geometric input: mostly a modest value in steps of 1/64,
// sometimes one of the values that break careless arithmetic, sometimes any
// bit pattern at all.
inline float geometric(FuzzInput& in) {
    const std::uint8_t tag = in.u8();
    if (tag < 0xE0) return static_cast<float>(static_cast<std::int16_t>(in.u16())) / 64.0f;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    switch (tag & 7) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return kInf;
    case 2: return -kInf;
    case 3: return 1e30f;
    case 4: return -1e30f;
    case 5: return std::numeric_limits<float>::denorm_min();
    case 6: return -0.0f;
    default: return in.f32();
    }
}

}  // namespace vh::fuzz
