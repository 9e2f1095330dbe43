#pragma once

#include <iosfwd>
#include <string>

#include "core/result.hpp"

namespace vh {

// Parses every mission of the archive and prints the corpus report to `out`.
Status check_missions(const std::string& archive_path, std::ostream& out);

}  // namespace vh
