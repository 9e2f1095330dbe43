#pragma once

#include <ostream>

#include "core/load_error.hpp"

namespace vh {

// Readable failure output for the project's value types.
inline void PrintTo(const LoadError& e, std::ostream* os) {
    static const char* const kinds[] = {"invalid data", "unexpected end of file", "os error"};
    *os << kinds[static_cast<int>(e.kind)] << ": \"" << e.message << '"';
}

}  // namespace vh
