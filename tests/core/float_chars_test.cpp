#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "core/float_chars.hpp"
#include "support/random.hpp"

namespace vh {
namespace {

// The strtof reading must give what std::from_chars gives: the same end,
// the same error, the same float (any NaN for a NaN), the value left alone
// on an error.
void expect_same_reading(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    float expected = 123.0f, got = 123.0f;
    const auto want = std::from_chars(first, last, expected, std::chars_format::general);
    const auto have = float_from_chars_by_strtof(first, last, got);
    ASSERT_EQ(have.ptr - first, want.ptr - first) << '"' << text << '"';
    ASSERT_EQ(have.ec, want.ec) << '"' << text << '"';
    if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(got)) << '"' << text << '"';
    } else {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << '"' << text << '"';
    }
}

TEST(FloatChars, StrtofReadsAsTheStandardLibrary) {
    const char* const cases[] = {
        // Plain numbers, the forms of the point and the exponent.
        "0", "-0", "12", "12.5", "-12.5", ".5", "5.", "1e3", "1E+3", "1e-3", "2.5e2x", "007", "0.1", "3.14159265358979",
        // Not numbers, or numbers that end early.
        "", "-", ".", "-.", "+1", " 1", "e5", "1e", "1e+", "1e-x", "1.2.3", "0x1p3", "1,5", "--1",
        // Rounding: halfway cases and many digits.
        "16777217", "16777219", "0.1000000000000000055511151231257827", "1.00000005960464477539062",
        "1.000000059604644775390625", "1.0000000596046447753906251", "340282356779733661637539395458142568447",
        // Overflow, the largest float, underflow and the smallest ones.
        "3.4028235e38", "3.40282357e38", "3.4028236e38", "1e39", "-1e39", "1e999999", "1e-38", "1.1754942e-38",
        "1e-40", "1.4e-45", "7.006492e-46", "7.1e-46", "7e-46", "1e-46", "1e-50", "-1e-50", "0e-999", "0.000e999",
        // Words.
        "inf", "INF", "-Inf", "infinity", "Infinity!", "infin", "nan", "NaN", "-nan", "nan()", "nan(abc_1)",
        "nan(", "nan(a-b)", "nanx", "in", "na",
    };
    for (const char* text : cases) expect_same_reading(text);
}

TEST(FloatChars, StrtofReadsRandomTextAsTheStandardLibrary) {
    std::mt19937 random(20240611);
    constexpr std::string_view kAlphabet = "0123456789000.-+eEinfaINFAty()_x ";
    for (int n = 0; n < 200000; ++n) {
        std::string text(test::below(random, 14), ' ');
        for (char& c : text) c = kAlphabet[test::below(random, static_cast<std::uint32_t>(kAlphabet.size()))];
        expect_same_reading(text);
    }
    // Numbers of many digits and wide exponents, near the edges of the range.
    for (int n = 0; n < 100000; ++n) {
        std::string text = test::below(random, 2) ? "-" : "";
        const std::uint32_t digits = 1 + test::below(random, 40);
        for (std::uint32_t d = 0; d < digits; ++d) text += static_cast<char>('0' + test::below(random, 10));
        if (test::below(random, 2)) text.insert(text.size() - test::below(random, digits), ".");
        text += "e" + std::to_string(static_cast<int>(test::below(random, 110)) - 75);
        expect_same_reading(text);
    }
}

}  // namespace
}  // namespace vh
