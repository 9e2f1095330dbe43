#pragma once

#include <string>
#include <string_view>

namespace vh {

// Text from the data or the user (entry names, mission names, route lines,
// arguments) shown on a terminal: printable UTF-8 stays as it is; control
// characters, invisible direction marks, bytes that are not UTF-8 and the
// backslash itself become \xHH escapes, one per byte, so nothing in the data
// can move the cursor, split a message or pass for something else.
std::string escape_text(std::string_view text);

}  // namespace vh
