/*
 * Builds screenshot file names from a calendar time, with zero-padded fields so that names sort by
 * date.
 */
#include "app/screenshot.hpp"

#include <charconv>

namespace vh {
namespace {

// `digits` is a minimum: 7 with two digits becomes "07", and a longer number is kept whole.
void append_padded(std::string& s, int value, int digits) {
    char buffer[16]{};
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const auto length = static_cast<int>(end - buffer);
    for (int i = length; i < digits; ++i) s += '0';
    s.append(buffer, end);
}

}  // namespace

std::string screenshot_name(const std::tm& t, unsigned n) {
    std::string name = "varnholt3-";
    // std::tm counts years from 1900 and months from 0.
    append_padded(name, t.tm_year + 1900, 4);
    append_padded(name, t.tm_mon + 1, 2);
    append_padded(name, t.tm_mday, 2);
    name += '-';
    append_padded(name, t.tm_hour, 2);
    append_padded(name, t.tm_min, 2);
    append_padded(name, t.tm_sec, 2);
    if (n >= 2) {
        name += '-';
        append_padded(name, static_cast<int>(n), 1);
    }
    name += ".png";
    return name;
}

}  // namespace vh
