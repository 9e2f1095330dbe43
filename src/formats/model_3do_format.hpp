#pragma once

#include <array>
#include <cstddef>

namespace vh::model_3do_format {

// Layout of a 3DO1 model entry, shared by the reader and the writer. All
// integers are little-endian; offsets count from the start of the entry.
inline constexpr std::array<char, 4> kMagic{'3', 'D', 'O', '1'};
inline constexpr std::size_t kHeaderSize = 92;

// Header fields: signed 32-bit offsets. The three sections are contiguous,
// each ending where the next begins.
inline constexpr std::size_t kMaterialsStart = 68;
inline constexpr std::size_t kVerticesStart = 72;
inline constexpr std::size_t kFacesStart = 76;
inline constexpr std::size_t kFacesEnd = 80;
inline constexpr std::size_t kAttachmentTable = 84;  // read for the body only

// Record sizes.
inline constexpr std::size_t kMaterialSize = 28;
inline constexpr std::size_t kVertexSize = 44;
inline constexpr std::size_t kFaceSize = 32;
inline constexpr std::size_t kPointSize = 12;  // an attachment point: three raw coordinates

}  // namespace vh::model_3do_format
