#pragma once

#include <cstdint>
#include <random>

namespace vh::test {

// A draw of `random` reduced modulo `n`. The generator's draws are 32-bit
// values, though its result type may be wider.
inline std::uint32_t below(std::mt19937& random, std::uint32_t n) {
    return static_cast<std::uint32_t>(random() % n);
}

}  // namespace vh::test
