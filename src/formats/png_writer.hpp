#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/framebuffer.hpp"
#include "core/indexed_image.hpp"
#include "core/rgba_image.hpp"
#include "core/result.hpp"

namespace vh {

// PNG pictures of what the program draws and decodes, so that tests and
// tools can look at a frame without a window. A framebuffer becomes an
// 8-bit RGB image (bits 24-31 of its pixels are ignored); an indexed image
// keeps its indices and its 256-colour palette; an RGBA image becomes an
// 8-bit RGB image with an alpha channel.
TextResult<std::vector<std::uint8_t>> encode_png(const Framebuffer& framebuffer);
TextResult<std::vector<std::uint8_t>> encode_png(const RgbaImage& image);
TextResult<std::vector<std::uint8_t>> encode_png(const IndexedImage& image);
// An indexed image whose palette entry `transparent_index` is see-through
// (a transparency chunk), for textures with cut-out texels.
TextResult<std::vector<std::uint8_t>> encode_png(const IndexedImage& image, std::uint8_t transparent_index);

// The same, written to a file. Errors read "<path>: <reason>".
Status write_png(const std::string& path, const Framebuffer& framebuffer);
Status write_png(const std::string& path, const RgbaImage& image);
Status write_png(const std::string& path, const IndexedImage& image);
Status write_png(const std::string& path, const IndexedImage& image, std::uint8_t transparent_index);

}  // namespace vh
