#include "core/utf8.hpp"

namespace vh {
namespace {

// Length of the valid sequence starting at s[i], or the negated number of
// bytes forming the longest start of a valid sequence when it is ill-formed
// (at least 1), or 0 when the text ends inside a sequence valid so far.
// `cp` receives the code point of a valid sequence.
int sequence_at(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int k = 1; k < len; ++k) {
        const std::size_t at = i + static_cast<std::size_t>(k);
        if (at >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[at]);
        const unsigned char l = k == 1 ? lo : 0x80;
        const unsigned char h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return -k;
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

}  // namespace

Utf8Check check_utf8(std::string_view s) {
    std::size_t i = 0;
    char32_t cp;
    while (i < s.size()) {
        const int n = sequence_at(s, i, cp);
        if (n > 0) {
            i += static_cast<std::size_t>(n);
            continue;
        }
        Utf8Check r;
        r.ok = false;
        r.valid_up_to = i;
        if (n < 0) r.error_len = static_cast<std::size_t>(-n);
        return r;
    }
    Utf8Check r;
    r.valid_up_to = s.size();
    return r;
}

char32_t next_code_point(std::string_view s, std::size_t& pos) {
    char32_t cp = 0;
    const int n = sequence_at(s, pos, cp);
    if (n > 0) {
        pos += static_cast<std::size_t>(n);
        return cp;
    }
    // An incomplete sequence at the end is one maximal invalid part.
    pos = n == 0 ? s.size() : pos + static_cast<std::size_t>(-n);
    return U'\uFFFD';
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) append_utf8(out, next_code_point(s, i));
    return out;
}

}  // namespace vh
