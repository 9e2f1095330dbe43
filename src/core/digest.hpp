#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vh {

// A short fingerprint of bytes (64-bit FNV-1a): tells an edited route file
// or another terrain from the one a best time or a record was flown on. It
// names files and tells data apart; it is no defence against anyone who
// wants two inputs to match.
class Digest {
public:
    Digest& add(std::span<const std::uint8_t> bytes);
    Digest& add(std::string_view text);
    // A 32-bit value as its four little-endian bytes.
    Digest& add(std::uint32_t value);

    std::uint64_t value() const { return state_; }
    // The value as 16 lower-case hexadecimal digits.
    std::string hex() const;

private:
    std::uint64_t state_ = 0xcbf29ce484222325ull;
};

}  // namespace vh
