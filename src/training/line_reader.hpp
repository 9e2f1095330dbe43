#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vh {

// Splits the text into lines at LF, dropping a CR right before the LF. A
// final LF does not start another line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    bool next(std::string_view& line) {
        if (rest_.empty()) return false;
        const void* lf = std::memchr(rest_.data(), '\n', rest_.size());
        if (!lf) {
            line = rest_;
            rest_ = {};
        } else {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - rest_.data());
            line = rest_.substr(0, at > 0 && rest_[at - 1] == '\r' ? at - 1 : at);
            rest_.remove_prefix(at + 1);
        }
        ++number_;
        return true;
    }

    // 1-based number of the line last returned.
    std::uint64_t number() const { return number_; }

private:
    std::string_view rest_;
    std::uint64_t number_ = 0;
};

// A message about line `line` (1-based): "line N: message".
inline std::string at_line(std::uint64_t line, std::string_view message) {
    std::string s = "line ";
    s += std::to_string(line);
    s += ": ";
    s += message;
    return s;
}

}  // namespace vh
