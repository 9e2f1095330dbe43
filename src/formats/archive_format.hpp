#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vh::archive_format {

// Layout of a RESOURCE2xxx archive, shared by the reader and the writer.
inline constexpr std::array<char, 12> kMagic{'R', 'E', 'S', 'O', 'U', 'R', 'C', 'E', '2', 'x', 'x', 'x'};
inline constexpr std::size_t kHeaderSize = 36;     // magic, record count, reserved record
inline constexpr std::size_t kRecordSize = 20;     // one directory entry
inline constexpr std::size_t kNameSize = 12;       // masked, zero-terminated when shorter
inline constexpr std::uint64_t kDataSkip = 20;     // bytes at an entry's offset before its data
inline constexpr std::uint64_t kMaxEntryLength = 0x2000000;  // 32 MiB

// Name byte i is stored XORed with byte (i mod 4) of this mask, byte 0 the
// least significant.
inline constexpr std::uint32_t kNameMask = 0x6B2D91F4;

constexpr std::uint8_t name_mask_byte(std::size_t i) {
    return static_cast<std::uint8_t>(kNameMask >> (8 * (i % 4)));
}

}  // namespace vh::archive_format
