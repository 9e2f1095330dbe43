#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vh {

// Whether `bytes` begin with a file format's magic characters or bytes.
template <class Byte, std::size_t N>
bool has_magic(std::span<const std::uint8_t> bytes, const std::array<Byte, N>& magic) {
    return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace vh
