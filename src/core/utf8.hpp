#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vh {

// Result of checking bytes as strict UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
struct Utf8Check {
    std::size_t valid_up_to = 0;            // length of the longest valid prefix
    std::optional<std::size_t> error_len;  // bytes of the bad sequence at valid_up_to (1 to 3);
                                           // none when the text ends inside a sequence
    bool ok = true;
};

Utf8Check check_utf8(std::string_view s);

inline bool is_valid_utf8(std::string_view s) { return check_utf8(s).ok; }

// `s` with every ill-formed sequence (each maximal invalid part) replaced by
// U+FFFD.
std::string utf8_lossy(std::string_view s);

// Decodes the code point at `pos` and advances `pos`; an ill-formed sequence
// yields U+FFFD and advances over its maximal invalid part.
char32_t next_code_point(std::string_view s, std::size_t& pos);

// Appends the UTF-8 form of `c` to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace vh
