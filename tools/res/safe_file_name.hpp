#pragma once

#include <string>
#include <string_view>

namespace vh::res {

// A file name for data called `name`, to be placed inside a folder the user
// chose. Only ASCII letters, digits, '.', '-' and '_' survive; every other
// byte becomes '_'. A leading '.' gets a '_' in front (no hidden files, no
// "." or ".."), and an empty name becomes "unnamed". The result never holds
// a path separator, so it can never leave that folder. Different names may
// give the same file name ("a/b" and "a_b"); the writer never lets one
// replace the other unasked.
std::string safe_file_name(std::string_view name);

}  // namespace vh::res
