#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vh::fuzz {

// Reads structured values from the front of a fuzzer's input. Reading past
// the end yields zeros, so every input means something.
class FuzzInput {
public:
    explicit FuzzInput(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    std::uint8_t u8() { return rest_.empty() ? 0 : take(1)[0]; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
    std::uint32_t u32() { return std::uint32_t{u16()} | std::uint32_t{u16()} << 16; }
    float f32() { return std::bit_cast<float>(u32()); }
    bool flag() { return (u8() & 1) != 0; }

    // Up to n bytes (fewer at the end of the input).
    std::span<const std::uint8_t> take(std::size_t n) {
        n = std::min(n, rest_.size());
        const auto head = rest_.first(n);
        rest_ = rest_.subspan(n);
        return head;
    }
    std::span<const std::uint8_t> rest() { return take(rest_.size()); }
    std::size_t remaining() const { return rest_.size(); }

private:
    std::span<const std::uint8_t> rest_;
};

}  // namespace vh::fuzz
