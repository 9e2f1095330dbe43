#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vh {

// A short line of text assembled in place, so that the HUD allocates
// nothing per frame. Text beyond the capacity is dropped; every line the
// HUD builds fits with room to spare.
class TextLine {
public:
    static constexpr std::size_t kCapacity = 120;

    TextLine& operator<<(std::string_view s) {
        const std::size_t n = s.size() < kCapacity - size_ ? s.size() : kCapacity - size_;
        for (std::size_t i = 0; i < n; ++i) chars_[size_ + i] = s[i];
        size_ += n;
        return *this;
    }
    TextLine& operator<<(std::uint64_t v) {
        char digits[24]{};
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
    }

    std::string_view view() const { return {chars_.data(), size_}; }
    bool operator==(std::string_view s) const { return view() == s; }

private:
    std::array<char, kCapacity> chars_{};
    std::size_t size_ = 0;
};

}  // namespace vh
