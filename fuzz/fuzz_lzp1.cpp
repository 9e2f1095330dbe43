// The LZP1 decoder on fuzzed bytes: an image of exactly width x height
// pixels, or one of its errors.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "formats/lzp1.hpp"
#include "support/check.hpp"

namespace {

// Takes an error only if its kind is InvalidData and its whole text equals one of the messages
// below, so a message reworded in the decoder has to be changed here too.
bool is_lzp1_error(const vh::LoadError& e) {
    static const char* const messages[] = {
        "expected an LZP1 image",   "invalid image dimensions",      "truncated LZP1 stream",
        "LZP1 code refers to an empty dictionary", "LZP1 code exceeds the dictionary",
        "invalid LZP1 dictionary chain", "invalid LZP1 literal", "pixel data ended early",
    };
    if (e.kind != vh::LoadErrorKind::InvalidData) return false;
    for (const char* m : messages)
        if (e.message == m) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = vh::decode_lzp1(std::span(data, size));
    if (!image) {
        FUZZ_CHECK(is_lzp1_error(image.error()));
        return 0;
    }
    // The size test comes first, so memcmp never reads four bytes from a shorter input.
    FUZZ_CHECK(size >= 1808 && std::memcmp(data, "LZP1", 4) == 0);
    // The product is taken in 64 bits so that it cannot wrap: 65536 x 65536 would come out as 0 in
    // 32 bits.
    const std::uint64_t n = std::uint64_t{image->width} * image->height;
    // The upper bound is inclusive: 4096 x 4096 is exactly 0x1000000 pixels and passes.
    FUZZ_CHECK(n >= 1 && n <= 0x1000000 && image->pixels.size() == n);
    for (std::uint32_t colour : image->palette) FUZZ_CHECK(colour <= 0xFFFFFF);
    return 0;
}
