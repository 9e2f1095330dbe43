#include <gtest/gtest.h>

#include <csignal>

#include "core/verify.hpp"

namespace vh {
namespace {

// A kept invariant costs one evaluation of its condition and nothing else.
TEST(VerifyTest, AKeptInvariantEvaluatesItsConditionOnce) {
    int evaluations = 0;
    VH_VERIFY(++evaluations == 1);
    EXPECT_EQ(evaluations, 1);
}

// A broken one stops the program in every build type (this one included,
// whatever NDEBUG says), naming the condition, the file and the line.
TEST(VerifyDeathTest, ABrokenInvariantIsAnInternalErrorThatAborts) {
    const int size = 3;
    EXPECT_DEATH(VH_VERIFY(size < 2),
                 "^internal error: tests/core/verify_test\\.cpp:[0-9]+: VH_VERIFY\\(size < 2\\) failed\n$");
    EXPECT_EXIT(VH_VERIFY(size < 2), testing::KilledBySignal(SIGABRT), "internal error");
}

}  // namespace
}  // namespace vh
