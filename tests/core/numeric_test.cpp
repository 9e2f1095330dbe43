/*
 * Pins down the edge cases of the number helpers: casts that clamp instead of overflowing, and
 * indices and angles that wrap into a range starting at zero. The expected values sit on the
 * borders of the types, where a plain cast or the % operator would give something else.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/numeric.hpp"

namespace vh {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Numeric, SaturatingCastDropsTheFractionAndClampsToTheRange) {
    struct Case {
        float value;
        std::int32_t as_i32;
        std::uint32_t as_u32;
    } cases[] = {
        {0.0f, 0, 0},
        {2.9f, 2, 2},
        {-2.9f, -2, 0},
        {kNaN, 0, 0},
        {kInf, INT32_MAX, UINT32_MAX},
        {-kInf, INT32_MIN, 0},
        {2147483648.0f, INT32_MAX, 2147483648u},  // 2^31: the first float above the signed range
        {2147483520.0f, 2147483520, 2147483520u},  // the largest float below it
        {4294967296.0f, INT32_MAX, UINT32_MAX},
        {-2147483904.0f, INT32_MIN, 0},
    };
    for (const auto& c : cases) {
        // The fraction is dropped toward zero before the range applies: -2.9 gives -2 as signed
        // and 0 as unsigned. NaN gives 0 for both.
        EXPECT_EQ(saturating_cast<std::int32_t>(c.value), c.as_i32) << c.value;
        EXPECT_EQ(saturating_cast<std::uint32_t>(c.value), c.as_u32) << c.value;
    }
    // 9.3e18 lies just above 2^63, which is about 9.22e18.
    EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18f), INT64_MAX);
    EXPECT_EQ(saturating_cast<std::uint8_t>(300.0), 255);
}

TEST(Numeric, WrapIndexIsEuclidean) {
    EXPECT_EQ(wrap_index(0, 7), 0u);
    EXPECT_EQ(wrap_index(6, 7), 6u);
    EXPECT_EQ(wrap_index(7, 7), 0u);
    EXPECT_EQ(wrap_index(-1, 7), 6u);
    EXPECT_EQ(wrap_index(-7, 7), 0u);
    // -2^63 is a multiple of 1024, so nothing remains.
    EXPECT_EQ(wrap_index(INT64_MIN, 1024), 0u);
    EXPECT_EQ(wrap_index(INT32_MIN, 1000), 352u);  // -2147483648 = -2147484 * 1000 + 352
}

TEST(Numeric, WrapAngleStaysBelowTwoPi) {
    EXPECT_EQ(wrap_angle(0.0f), 0.0f);
    EXPECT_EQ(wrap_angle(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(wrap_angle(-1.0f), kTwoPi - 1.0f);
    EXPECT_FLOAT_EQ(wrap_angle(kTwoPi + 1.0f), 1.0f);
    EXPECT_EQ(wrap_angle(kTwoPi), 0.0f);
    // A remainder too small to survive the addition of 2*pi.
    EXPECT_EQ(wrap_angle(-1e-9f), 0.0f);
    // Covers almost 16 turns each way, in steps that do not divide a turn evenly.
    for (float a = -100.0f; a < 100.0f; a += 0.37f) {
        const float w = wrap_angle(a);
        EXPECT_GE(w, 0.0f) << a;
        EXPECT_LT(w, kTwoPi) << a;
    }
}

}  // namespace
}  // namespace vh
