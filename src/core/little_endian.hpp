#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Every file the program reads stores its integers little-endian, least
// significant byte first, whatever the machine's own order.
namespace vh::le {

inline std::uint32_t load16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }

inline std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline std::int32_t load_i32(const std::uint8_t* p) { return static_cast<std::int32_t>(load32(p)); }

// The same at byte `at` of a buffer the caller has checked is long enough.
inline std::uint32_t load16(std::span<const std::uint8_t> b, std::size_t at) { return load16(b.data() + at); }
inline std::int32_t load_i32(std::span<const std::uint8_t> b, std::size_t at) { return load_i32(b.data() + at); }

// The low 16 bits of `v`.
inline void store16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace vh::le
