/*
 * Splits an INI text into one record per line in a single pass. Two things carry over from line to
 * line: the current section and the name of the last setting, which decides whether an indented
 * line is a continuation. The order of the tests sets the grammar, from NUL bytes through blanks,
 * comments and continuations to sections and settings. The records hold views into the caller's
 * text, which must outlive them.
 */
#include "app/ini_lines.hpp"

namespace vh {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Where `s` stops being a name, value or section: at one of `stops`, or at
// a `;` after a space (an inline comment). s.size() when neither comes.
std::size_t stop_or_comment(std::string_view s, std::string_view stops) {
    // In `x;y ;z` the first `;` follows a letter and stays in the text; the second follows a
    // space, so the result is 4.
    bool after_space = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (stops.find(s[i]) != std::string_view::npos) return i;
        if (s[i] == ';' && after_space) return i;
        after_space = is_space(s[i]);
    }
    return s.size();
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::vector<IniLine> read_ini_lines(std::string_view text) {
    std::vector<IniLine> lines;
    std::string_view section;
    // The setting a continuation line continues; none after a [section].
    std::string_view last_name;
    for (std::size_t begin = 0, number = 1; begin < text.size(); ++number) {
        const std::size_t newline = text.find('\n', begin);
        IniLine line;
        line.number = number;
        line.begin = begin;
        line.end = newline == std::string_view::npos ? text.size() : newline;
        line.next = newline == std::string_view::npos ? text.size() : newline + 1;
        begin = line.next;

        std::string_view raw = text.substr(line.begin, line.end - line.begin);
        // Taken off before the tests, or a `[section]` on the first line would not start with its
        // bracket. line.begin stays 0, so the offsets still cover the mark.
        if (line.begin == 0 && raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
        const std::string_view content = trimmed(raw);
        line.section = section;
        if (raw.find('\0') != std::string_view::npos) {
            line.kind = IniLine::Kind::Nul;
        } else if (content.empty()) {
            // Blank, comment and malformed lines leave last_name alone, so an indented line after
            // them still continues the setting above.
            line.kind = IniLine::Kind::Blank;
        } else if (content.front() == ';' || content.front() == '#') {
            line.kind = IniLine::Kind::Comment;
        } else if (!last_name.empty() && is_space(raw.front())) {
            // Tested before sections and settings: an indented `a = b` below a setting is one more
            // value, `a = b`, and not a new setting.
            line.kind = IniLine::Kind::Continuation;
            line.name = last_name;
            line.value = trimmed(content.substr(0, stop_or_comment(content, {})));
        } else if (content.front() == '[') {
            const std::string_view inside = content.substr(1);
            const std::size_t close = stop_or_comment(inside, "]");
            // The stop may also be a comment or the end: `[a ;b]` stops at the `;` and is
            // malformed. Text after the bracket is ignored.
            if (close < inside.size() && inside[close] == ']') {
                line.kind = IniLine::Kind::Section;
                section = inside.substr(0, close);
                line.section = section;
                last_name = {};
            } else {
                line.kind = IniLine::Kind::Malformed;
            }
        } else {
            const std::size_t equals = stop_or_comment(content, "=:");
            if (equals < content.size() && (content[equals] == '=' || content[equals] == ':')) {
                line.kind = IniLine::Kind::Setting;
                line.name = trimmed(content.substr(0, equals));
                const std::string_view rest = trimmed(content.substr(equals + 1));
                line.value = trimmed(rest.substr(0, stop_or_comment(rest, {})));
                last_name = line.name;
            } else {
                line.kind = IniLine::Kind::Malformed;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace vh
