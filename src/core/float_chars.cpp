#include "core/float_chars.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <version>

#include "core/verify.hpp"

namespace vh {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_letter_or_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// `word` (lower case) at p, in any case.
bool starts_with_word(const char* p, const char* last, std::string_view word) {
    if (static_cast<std::size_t>(last - p) < word.size()) return false;
    for (const char w : word) {
        const char c = *p++;
        if (c != w && c != w - 'a' + 'A') return false;
    }
    return true;
}

// The length of the longest start of [first, last) that is a float in the
// general format; 0 when there is none.
std::size_t float_text_length(const char* first, const char* last) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    if (starts_with_word(p, last, "infinity")) return static_cast<std::size_t>(p + 8 - first);
    if (starts_with_word(p, last, "inf")) return static_cast<std::size_t>(p + 3 - first);
    if (starts_with_word(p, last, "nan")) {
        p += 3;
        // nan(chars) when the parenthesis is closed; nan alone otherwise.
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && is_letter_or_digit(*q)) ++q;
            if (q < last && *q == ')') p = q + 1;
        }
        return static_cast<std::size_t>(p - first);
    }
    std::size_t digits = 0;
    for (; p < last && is_digit(*p); ++p) ++digits;
    if (p < last && *p == '.')
        for (++p; p < last && is_digit(*p); ++p) ++digits;
    if (digits == 0) return 0;
    // An exponent counts only when it has digits.
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && is_digit(*q)) {
            while (q < last && is_digit(*q)) ++q;
            p = q;
        }
    }
    return static_cast<std::size_t>(p - first);
}

}  // namespace

std::from_chars_result float_from_chars_by_strtof(const char* first, const char* last, float& value) {
    const std::size_t length = float_text_length(first, last);
    if (length == 0) return {first, std::errc::invalid_argument};
    // strtof reads more forms than these (space, a plus sign, hexadecimal),
    // so it is given only the text found, ended by a zero.
    const std::string text(first, length);
    char* end = nullptr;
    errno = 0;
    const float read = std::strtof(text.c_str(), &end);
    VH_VERIFY(end == text.c_str() + text.size());
    // strtof also says "out of range" for a result below the normal floats;
    // only one that became zero or infinite is out of range here.
    if (errno == ERANGE && (read == 0.0f || std::isinf(read))) return {first + length, std::errc::result_out_of_range};
    value = read;
    return {first + length, std::errc{}};
}

std::from_chars_result float_from_chars(const char* first, const char* last, float& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    return float_from_chars_by_strtof(first, last, value);
#endif
}

}  // namespace vh
