#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace vh {

// Float-to-integer conversion that never invokes undefined behaviour:
// the fraction is dropped (towards zero), values beyond the target's range
// become its smallest or largest value, and NaN becomes 0. Every
// float-to-integer conversion of the program goes through here.
template <std::integral To, std::floating_point From>
constexpr To saturating_cast(From v) {
    if (v != v) return 0;
    constexpr From lo = static_cast<From>(std::numeric_limits<To>::min());
    // The largest value of a 64-bit type is not representable as a float;
    // its float neighbour 2^63 (or 2^64) is the first value out of range.
    constexpr From hi = static_cast<From>(std::numeric_limits<To>::max());
    if (v <= lo) return std::numeric_limits<To>::min();
    if (v >= hi) return std::numeric_limits<To>::max();
    return static_cast<To>(v);
}

// Euclidean remainder of a signed value by a positive modulus: always in
// [0, m), so -1 wraps to m - 1.
constexpr std::uint64_t wrap_index(std::int64_t v, std::uint64_t m) {
    const std::int64_t r = static_cast<std::int64_t>(
        v % static_cast<std::int64_t>(m));
    return static_cast<std::uint64_t>(r < 0 ? r + static_cast<std::int64_t>(m) : r);
}

// 2*pi in single precision; angles are wrapped into [0, 2*pi) with it.
inline constexpr float kTwoPi = 6.2831855f;

// Floating remainder by a positive modulus, plus the modulus when negative:
// a value in [0, m). A tiny negative remainder plus m rounds to m itself,
// the same place as 0, so it becomes 0; so does NaN.
inline float wrap_float(float v, float m) {
    float r = std::fmod(v, m);
    if (r < 0.0f) r += m;
    return r < m ? r : 0.0f;
}

// An angle wrapped into [0, 2*pi).
inline float wrap_angle(float a) { return wrap_float(a, kTwoPi); }

}  // namespace vh
