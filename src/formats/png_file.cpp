// Writing an encoded PNG to a path, the same for either encoder (libpng's or
// the stored one): for pictures the build and the benchmarks make, never
// for a file the player keeps, which goes through the safe writer.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "formats/png_writer.hpp"

namespace vh {
namespace {

Status write_file(const std::string& path, const TextResult<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return std::unexpected(path + ": " + bytes.error());
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return std::unexpected(path + ": " + std::strerror(errno));
    if (std::fwrite(bytes->data(), 1, bytes->size(), file.get()) != bytes->size() || std::fflush(file.get()) != 0) {
        return std::unexpected(path + ": " + std::strerror(errno));
    }
    return {};
}

}  // namespace

Status write_png(const std::string& path, const Framebuffer& framebuffer) {
    return write_file(path, encode_png(framebuffer));
}

Status write_png(const std::string& path, const RgbaImage& image) {
    return write_file(path, encode_png(image));
}

Status write_png(const std::string& path, const IndexedImage& image) {
    return write_file(path, encode_png(image));
}

Status write_png(const std::string& path, const IndexedImage& image, std::uint8_t transparent_index) {
    return write_file(path, encode_png(image, transparent_index));
}

}  // namespace vh
