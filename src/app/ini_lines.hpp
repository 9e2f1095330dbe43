#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vh {

// One line of an INI text as the settings reader understands it. The
// reader and the writer of the settings file share this reading, so the
// writer changes exactly the line the reader took a setting from.
//
// The grammar: `[section]`; `name = value` (or `name: value`); a line that
// starts with a space or a tab after a setting continues it (its value is
// handed on under the same name); `;` or `#` first on a line starts a
// comment, and `;` after a space ends a value or a section. Lines end with
// LF or CR LF; spaces, tabs and CRs around names and values are not part of
// them. A UTF-8 byte order mark at the start is skipped.
struct IniLine {
    enum class Kind : std::uint8_t {
        Blank,
        Comment,
        Section,       // `section` is its name
        Setting,       // `name` and `value` in `section`
        Continuation,  // a further `value` for the `name` of the setting above
        Malformed,     // none of the above
        Nul,           // holds a NUL byte, which no settings file does
    };
    Kind kind = Kind::Blank;
    std::size_t number = 0;  // from 1
    // The line in the text, without its line end, and the start of the next.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    // Views into the text.
    std::string_view section;
    std::string_view name;
    std::string_view value;
};

// Every line of `text`, in order. A last line without a line end counts;
// an empty text has no lines.
std::vector<IniLine> read_ini_lines(std::string_view text);

}  // namespace vh
