/*
 * Escapes text in alternating stretches: check_utf8 measures the valid part, whose code points are
 * copied or escaped one by one, then the invalid bytes behind it are escaped and the check
 * restarts after them.
 */
#include "core/safe_text.hpp"

#include "core/utf8.hpp"

namespace vh {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escaped_bytes(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        // Unsigned, since a negative char would give a negative index: 0xE9 yields 14 and 9,
        // "\xe9".
        const auto b = static_cast<unsigned char>(c);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
}

bool shows_as_itself(char32_t cp) {
    // Escaping the backslash keeps a literal \x41 distinct from an escape: it becomes \x5cx41.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == U'\\') return false;
    // Marks that reorder or break the line without being seen.
    if (cp == 0x061C || cp == 0x200E || cp == 0x200F || cp == 0x2028 || cp == 0x2029) return false;
    if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return false;
    return true;
}

}  // namespace

std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Check check = check_utf8(text.substr(i));
        const std::size_t valid_end = i + check.valid_up_to;
        while (i < valid_end) {
            const std::size_t start = i;
            const char32_t cp = next_code_point(text, i);
            const std::string_view sequence = text.substr(start, i - start);
            if (shows_as_itself(cp)) {
                out += sequence;
            } else {
                append_escaped_bytes(out, sequence);
            }
        }
        if (check.ok) break;
        // Without an error length everything left is escaped, which ends the loop.
        const std::size_t bad = check.error_len.value_or(text.size() - valid_end);
        append_escaped_bytes(out, text.substr(valid_end, bad));
        i = valid_end + bad;
    }
    return out;
}

}  // namespace vh
