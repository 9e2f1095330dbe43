#include <gtest/gtest.h>

#include <string>

#include "res/safe_text.hpp"

namespace vh::res {
namespace {

TEST(ResSafeFileName, NamesFromTheDataStayOneFileName) {
    const struct {
        std::string name;
        std::string file;
    } cases[] = {
        {"C1M3_C.PCX", "C1M3_C.PCX"},
        {"m01.mis", "m01.mis"},
        {"a-b_c.3DO", "a-b_c.3DO"},
        {"../evil", "_.._evil"},
        {"..", "_.."},
        {".", "_."},
        {".hidden", "_.hidden"},
        {"/etc/passwd", "_etc_passwd"},
        {"a/b\\c", "a_b_c"},
        {"C:x", "C_x"},
        {"sp ace", "sp_ace"},
        {"\x1b[2J", "__2J"},
        {"\xff\xfe", "__"},
        {"\xc3\xa1gua", "__gua"},
        {std::string("nul\0x", 5), "nul_x"},
        {"", "unnamed"},
    };
    for (const auto& c : cases) {
        const std::string file = safe_file_name(c.name);
        EXPECT_EQ(file, c.file) << escape_text(c.name);
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_NE(file.front(), '.');
    }
}

TEST(ResEscapeText, ControlBytesAndBrokenUtf8BecomeEscapes) {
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
    for (const auto& c : cases) EXPECT_EQ(escape_text(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace vh::res
