/*
 * Checks, with a table of entry names and expected results, that safe_file_name turns a name from
 * an archive into one plain file name without separators or a leading dot.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/safe_text.hpp"
#include "res/safe_file_name.hpp"

namespace vh::res {
namespace {

// Replacement works byte by byte, so a two-byte UTF-8 letter becomes two underscores. A leading
// dot is kept behind an added underscore: ".." gives "_..".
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
        // The raw name may hold control bytes, so a failure prints it escaped.
        EXPECT_EQ(file, c.file) << escape_text(c.name);
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_NE(file.front(), '.');
    }
}

}  // namespace
}  // namespace vh::res
