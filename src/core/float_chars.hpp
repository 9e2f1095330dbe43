#pragma once

#include <charconv>

namespace vh {

// std::from_chars for a float in the general format (an optional minus,
// digits with an optional point and exponent, or inf, infinity, nan): the
// standard library's where it has one. The browser build's library (libc++
// 19) has none for floating point; there the same text is read by strtof,
// which rounds as exactly, and the result follows std::from_chars: the end
// of the number, "out of range" for an overflow or for a non-zero number
// whose nearest float is zero, the value left alone on an error.
std::from_chars_result float_from_chars(const char* first, const char* last, float& value);

// The strtof reading on every build, so that it can be held to the
// standard library's.
std::from_chars_result float_from_chars_by_strtof(const char* first, const char* last, float& value);

}  // namespace vh
