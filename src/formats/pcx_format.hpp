#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vh::pcx_format {

// Layout of an 8-bit, single-plane, run-length PCX texture, shared by the
// decoder and the encoder. All integers are little-endian.
inline constexpr std::size_t kHeaderSize = 128;  // the run-length data starts here

// What every such header begins with: the manufacturer byte, the version,
// run-length encoding, 8 bits per pixel.
inline constexpr std::uint8_t kManufacturer = 0x0A;
inline constexpr std::uint8_t kVersion = 0x05;
inline constexpr std::array<std::uint8_t, 4> kSignature{kManufacturer, kVersion, 0x01, 0x08};

// Header fields: the picture's corners (inclusive, 16 bits each), the
// number of planes (one byte, 1) and the bytes of each stored row.
inline constexpr std::size_t kXMinField = 4;
inline constexpr std::size_t kYMinField = 6;
inline constexpr std::size_t kXMaxField = 8;
inline constexpr std::size_t kYMaxField = 10;
inline constexpr std::size_t kPlanesField = 65;
inline constexpr std::size_t kStrideField = 66;

// The palette (formats/rgb_palette.hpp) ends the file, after this byte.
inline constexpr std::uint8_t kPaletteMarker = 12;

}  // namespace vh::pcx_format
