/*
 * Holds a complete route as text inside the program: three points and the trigger blocks that go
 * with them.
 */
#include "training/builtin_route.hpp"

namespace vh {

// Triggers count from 1: numbers 1 to 3 match the three point lines, and 4 is the landing, which
// has no point line.
const std::string_view kBuiltInRoute =
    "; Navigation training. Offsets are relative to the starting position.\r\n"
    "point, 0, 45\r\n"
    "point, 0, 90\r\n"
    "point, 0, 135\r\n"
    "\r\n"
    "; Trigger Data BEGINS\r\n"
    "if\r\n"
    "reached, 1\r\n"
    "then\r\n"
    "advance, 1\r\n"
    "\r\n"
    "if\r\n"
    "reached, 2\r\n"
    "then\r\n"
    "advance, 2\r\n"
    "\r\n"
    "if\r\n"
    "reached, 3\r\n"
    "then\r\n"
    "advance, 3\r\n"
    "\r\n"
    "if\r\n"
    "landed, 4\r\n"
    "then\r\n"
    "finish, 4\r\n"
    "\r\n"
    "<\r\n"
    "; Trigger Data ENDS\r\n";

}  // namespace vh
