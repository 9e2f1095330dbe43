#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/load_error.hpp"
#include "core/result.hpp"

namespace vh {
namespace {

TextResult<int> number(bool ok, int value) {
    if (!ok) return std::unexpected("no number " + std::to_string(value));
    return value;
}

Status check(bool ok) {
    if (!ok) return std::unexpected(std::string("check failed"));
    return {};
}

// Adds two numbers, stopping at the first failure; `steps` counts how far
// it got.
TextResult<int> sum(bool first_ok, bool second_ok, int& steps) {
    const int a = VH_TRY(number(first_ok, 1));
    ++steps;
    VH_TRY(check(second_ok));
    ++steps;
    return a + VH_TRY(number(true, 2));
}

TEST(ResultTest, TryYieldsTheValueOrReturnsTheFirstErrorAtOnce) {
    struct Case {
        bool first_ok, second_ok;
        TextResult<int> expected;
        int steps;
    };
    const Case cases[] = {
        {true, true, 3, 2},
        {false, true, std::unexpected("no number 1"), 0},
        {true, false, std::unexpected("check failed"), 1},
    };
    for (const Case& c : cases) {
        int steps = 0;
        EXPECT_EQ(sum(c.first_ok, c.second_ok, steps), c.expected) << c.first_ok << c.second_ok;
        EXPECT_EQ(steps, c.steps);
    }
}

// A value that can only be moved comes out whole, and the expression runs once.
TEST(ResultTest, TryMovesTheValueOutAndEvaluatesOnce) {
    int calls = 0;
    auto make = [&]() -> TextResult<std::unique_ptr<int>> {
        ++calls;
        return std::make_unique<int>(7);
    };
    auto run = [&]() -> TextResult<int> {
        std::unique_ptr<int> p = VH_TRY(make());
        return *p;
    };
    EXPECT_EQ(run(), 7);
    EXPECT_EQ(calls, 1);
}

// The converter gives the error its new type and context; uses may nest.
TEST(ResultTest, TryWithConvertsTheErrorOnItsWayOut) {
    auto load = [](bool ok) -> LoadResult<int> {
        if (!ok) return std::unexpected(LoadError::invalid("bad data"));
        return 5;
    };
    auto run = [&](bool ok) -> TextResult<int> {
        auto nested = [&]() -> TextResult<int> { return VH_TRY_WITH(load(ok), prefixed("entry")) + 1; };
        return VH_TRY_WITH(nested(), [](const std::string& e) { return "[" + e + "]"; });
    };
    EXPECT_EQ(run(true), 6);
    EXPECT_EQ(run(false), TextResult<int>(std::unexpected("[entry: bad data]")));
    EXPECT_EQ(error_text(LoadError{LoadErrorKind::Os, "No such file or directory"}), "No such file or directory");
}

}  // namespace
}  // namespace vh
