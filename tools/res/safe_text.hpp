#pragma once

#include <string>
#include <string_view>

namespace vh::res {

// Text from an archive (entry names, messages that quote them) shown on a
// terminal: printable UTF-8 stays as it is; control characters, invisible
// direction marks, bytes that are not UTF-8 and the backslash itself become
// \xHH escapes, one per byte, so nothing in the data can move the cursor or
// pass for something else.
std::string escape_text(std::string_view text);

// A file name for data called `name`, to be placed inside a folder the user
// chose. Only ASCII letters, digits, '.', '-' and '_' survive; every other
// byte becomes '_'. A leading '.' gets a '_' in front (no hidden files, no
// "." or ".."), and an empty name becomes "unnamed". The result never holds
// a path separator, so it can never leave that folder.
std::string safe_file_name(std::string_view name);

}  // namespace vh::res
