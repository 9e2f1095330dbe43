#include <gtest/gtest.h>

#include <string>

#include "core/digest.hpp"

namespace vh {
namespace {

TEST(Digest, KnownValuesAndHex) {
    // The published FNV-1a 64 values of "" and "a".
    EXPECT_EQ(Digest().value(), 0xcbf29ce484222325ull);
    EXPECT_EQ(Digest().add("a").value(), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Digest().add("a").hex(), "af63dc4c8601ec8c");
    // Pieces add up to the whole; a 32-bit value is its little-endian bytes.
    EXPECT_EQ(Digest().add("ab").add("c").value(), Digest().add("abc").value());
    EXPECT_EQ(Digest().add(std::uint32_t{0x64636261}).value(), Digest().add("abcd").value());
    // One byte changed is another fingerprint.
    EXPECT_NE(Digest().add("point, 0, 45").value(), Digest().add("point, 0, 46").value());
}

}  // namespace
}  // namespace vh
