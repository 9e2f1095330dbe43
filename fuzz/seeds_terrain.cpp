// Seeds for the archive and LZP1 targets.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/archive_writer.hpp"
#include "formats/lzp1_writer.hpp"
#include "seeds.hpp"

namespace vh::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Indices rise along x and quadratically down y, and wrap at 256. With salt 7, pixel (15, 15) is
// (105 + 225) / 3 = 110; with salt 13, pixel (95, 95) is 3420, stored as 92.
IndexedImage gradient(std::uint32_t width, std::uint32_t height, std::uint32_t salt) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            image.pixels[std::size_t{y} * width + x] = static_cast<std::uint8_t>((x * salt + y * y) / 3);
    for (std::uint32_t k = 0; k < 256; ++k) image.palette[k] = (k * 0x030507u + salt) & 0xFFFFFF;
    return image;
}

void archive_seeds(const std::filesystem::path& root) {
    SeedDir seeds(root, "fuzz_archive");
    ArchiveWriter empty;
    seeds.add("empty", empty.bytes());

    // Names that test how an extension is matched: upper, lower and mixed case, a second dot, and
    // .MISS, which only begins like .MIS. The two .PCX entries hold LZP1 data.
    ArchiveWriter world;
    world.add("C1M3_C.PCX", encode_lzp1(gradient(16, 16, 7)));
    world.add("C1M3_D.PCX", encode_lzp1(gradient(16, 16, 3)));
    world.add("MISSION1.MIS", "; trigger data begins\n<\n; trigger data ends\n");
    world.add("b.mis", "b");
    world.add("ab.Mis", "ab");
    world.add("x.y.MIS", "");
    world.add("ABCDEFGHIJKL", "twelve");
    world.add("A.MISS", "not a mission");
    seeds.add("world", world.bytes());

    // The first two names differ only in case. The third is a two-byte UTF-8 character, and the
    // fourth holds 0xFF, a byte that cannot occur in UTF-8.
    ArchiveWriter duplicates;
    duplicates.add("MISSION1.MIS", "first");
    duplicates.add("mission1.mis", "second");
    duplicates.add("\xc3\xa9.mis", "e-acute");
    duplicates.add("\xff.mis", "not utf-8");
    seeds.add("duplicates", duplicates.bytes());
}

void lzp1_seeds(const std::filesystem::path& root) {
    SeedDir seeds(root, "fuzz_lzp1");
    seeds.add("gradient", encode_lzp1(gradient(40, 30, 5)));
    // One image under four limits on the code width, so the seeds differ only in how the codes are
    // written.
    for (int width = 9; width <= 12; ++width) {
        Lzp1WriteOptions narrow;
        narrow.max_code_width = width;
        seeds.add("width-" + std::to_string(width), encode_lzp1(gradient(64, 48, 11), narrow));
    }
    Lzp1WriteOptions never_clear;
    never_clear.clear_when_full = false;
    seeds.add("full-dictionary", encode_lzp1(gradient(96, 96, 13), never_clear));
    Lzp1WriteOptions trailer;
    // Taken from a gradient of salt 99 while the image has salt 17, so the header palette differs
    // from the image's own: entry 0 is 99 against 17.
    trailer.header_palette = gradient(1, 1, 99).palette;
    seeds.add("trailer-palette", encode_lzp1(gradient(20, 20, 17), trailer));
    seeds.add("one-pixel", encode_lzp1(gradient(1, 1, 1)));

    // The differential target reads settings, a size and a palette seed, then
    // the pixel pattern.
    SeedDir roundtrip(root, "fuzz_lzp1_roundtrip");
    // Nine bytes come before the pattern: one of settings, four of size and four of palette seed.
    // Here the pattern is the seven letters of the last word.
    const Bytes plain = {0x04, 16, 0, 16, 0, 1, 2, 3, 4, 'p', 'a', 't', 't', 'e', 'r', 'n'};
    const Bytes trailing = {0x1C, 40, 0, 8, 0, 9, 9, 9, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    roundtrip.add("plain", plain);
    roundtrip.add("trailer", trailing);
    // 128 x 128 pixels of a long irregular pattern fill the 13-bit
    // dictionary: once cleared, once kept full.
    for (const std::uint8_t settings : {std::uint8_t{0x0C}, std::uint8_t{0x04}}) {
        Bytes full = {settings, 127, 0, 127, 0, 1, 2, 3, 4};
        std::uint32_t x = 12345;
        for (int i = 0; i < 3000; ++i) {
            // Unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same bytes
            // on each run. The top byte is taken because the low bits of such a generator repeat
            // after short periods.
            x = x * 1103515245u + 12345u;
            full.push_back(static_cast<std::uint8_t>(x >> 24));
        }
        // The two settings differ only in bit 0x08. A further value in the loop would need its own
        // name here, or it would share the second one.
        roundtrip.add(settings == 0x0C ? "full-dictionary-cleared" : "full-dictionary-kept", full);
    }
}

}  // namespace

void write_terrain_seeds(const std::filesystem::path& root) {
    archive_seeds(root);
    lzp1_seeds(root);
}

}  // namespace vh::fuzz
