/*
 * Builds a file name from any bytes, one output byte for each input byte.
 */
#include "res/safe_file_name.hpp"

namespace vh::res {
namespace {

bool safe_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

}  // namespace

std::string safe_file_name(std::string_view name) {
    if (name.empty()) return "unnamed";
    std::string out;
    // The dots themselves stay: ".." becomes "_..".
    if (name.front() == '.') out += '_';
    for (const char c : name) out += safe_byte(c) ? c : '_';
    return out;
}

}  // namespace vh::res
