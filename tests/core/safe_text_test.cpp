/*
 * Checks that escape_text leaves printable text, valid UTF-8 letters included, as it is and turns
 * the bytes that could steer or garble a terminal into \xhh.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/safe_text.hpp"

namespace vh {
namespace {

TEST(EscapeText, ControlBytesAndBrokenUtf8BecomeEscapes) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"C1M3_C.PCX", "C1M3_C.PCX"},
        {"with space", "with space"},
        {"\xc3\xa1gua", "\xc3\xa1gua"},                // á stays
        {"\x1b[31mred", "\\x1b[31mred"},                // escape sequence
        {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b", "\\xc2\\x9b"},                     // C1 control, valid UTF-8
        {"\xe2\x80\xae", "\\xe2\\x80\\xae"},            // right-to-left override
        {"\xff\xfeok", "\\xff\\xfeok"},
        {"\xe2\x82", "\\xe2\\x82"},                     // ends inside a sequence
        {"back\\slash", "back\\x5cslash"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"", ""},
    };
    // A backslash is escaped too, as \x5c, so an escape in the output cannot be confused with the
    // same characters in the input.
    for (const auto& c : cases) EXPECT_EQ(escape_text(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace vh
