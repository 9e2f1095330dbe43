#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "core/out_of_memory.hpp"

namespace vh {
namespace {

// An allocation that fails, called from where no exception may pass; the
// pointer keeps the compiler from seeing the throw.
int fail_to_allocate() { throw std::bad_alloc(); }
int (*volatile failing_allocation)() = fail_to_allocate;
void allocate_where_nothing_may_throw() noexcept { failing_allocation(); }

// Running out of memory ends the program with the one line and status 1,
// whether the failure unwinds to main or is thrown where nothing may pass
// (which would otherwise abort with "terminate called ...").
TEST(OutOfMemory, EndsWithOneLineAndStatusOne) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_guarding_memory("sem memoria", [] () -> int { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sem memoria\n");

    EXPECT_EXIT(run_guarding_memory("sem memoria",
                                    [] {
                                        allocate_where_nothing_may_throw();
                                        return 0;
                                    }),
                testing::ExitedWithCode(1), "^sem memoria\n$");
}

TEST(OutOfMemory, OtherOutcomesPassThrough) {
    EXPECT_EQ(run_guarding_memory("x", [] { return 7; }), 7);
    EXPECT_THROW(run_guarding_memory("x", [] () -> int { throw std::runtime_error("not memory"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace vh
