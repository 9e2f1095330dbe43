/*
 * Folds bytes, text and 32-bit values into one running state through the same byte loop, so order
 * counts but boundaries do not: "ab" then "c" gives the same as "abc".
 */
#include "core/digest.hpp"

namespace vh {

Digest& Digest::add(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    for (const std::uint8_t b : bytes) state_ = (state_ ^ b) * kPrime;
    return *this;
}

Digest& Digest::add(std::string_view text) {
    return add(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Digest& Digest::add(std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return add(bytes);
}

std::string Digest::hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // The lowest four bits go to the last place, so i = 0 fills text[15].
    for (int i = 0; i < 16; ++i) text[static_cast<std::size_t>(15 - i)] = kDigits[(state_ >> (4 * i)) & 0xF];
    return text;
}

}  // namespace vh
