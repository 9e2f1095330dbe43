#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vh::lzp1_format {

// Layout of an LZP1 image, shared by the decoder and the encoder. All
// integers are little-endian.
inline constexpr std::array<char, 4> kMagic{'L', 'Z', 'P', '1'};
inline constexpr std::size_t kWidthOffset = 4;
inline constexpr std::size_t kHeightOffset = 8;
inline constexpr std::size_t kPaletteOffset = 12;     // 256 colours as red, green, blue bytes
inline constexpr std::size_t kHeaderSize = 1808;      // the code stream starts here

// The code stream: LZW codes packed least significant bit first. Codes below
// kClearCode are literal bytes; the dictionary's entries follow the two
// control codes. Codes start kMinCodeWidth bits wide and widen once the next
// free code no longer fits, up to kMaxCodeWidth bits; the dictionary ends at
// kDictionarySize codes.
inline constexpr std::uint32_t kClearCode = 256;
inline constexpr std::uint32_t kEndCode = 257;
inline constexpr std::uint32_t kFirstFreeCode = 258;
inline constexpr std::uint32_t kMinCodeWidth = 9;
inline constexpr std::uint32_t kMaxCodeWidth = 13;
inline constexpr std::uint32_t kDictionarySize = 1u << kMaxCodeWidth;

// A trailer after the pixels may carry the image's real palette: it begins
// with the magic, the palette starts kTrailerPaletteFirst to
// kTrailerPaletteLast bytes into it, and the tag follows the palette.
inline constexpr std::size_t kTrailerPaletteFirst = 12;
inline constexpr std::size_t kTrailerPaletteLast = 20;
inline constexpr std::array<char, 4> kTrailerTag{'C', 'e', 'r', 'P'};

}  // namespace vh::lzp1_format
