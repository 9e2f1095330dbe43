/*
 * Checks the LZP1 decoder against code streams built by hand and against the matching encoder. The
 * decode tests join a header from `lzp1_header` to a code stream, pass the bytes to `decode_lzp1`,
 * and compare the error or the image. A decoded stream holds width x height pixels and then an
 * optional trailer, whose palette can replace the header's. The encoder tests mostly send whole
 * images through `encode_lzp1` and back. A code writer tracks its own width and next free code, so
 * codes must be put in stream order and flushed or ended before `bytes()` is read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

#include "formats/lzp1.hpp"
#include "formats/lzp1_writer.hpp"
#include "support/largest_allocation.hpp"
#include "support/printers.hpp"

namespace vh {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Palette = std::array<std::uint32_t, 256>;

// Codes 0 to 255 stand for single bytes, the two control codes come next, and the first dictionary
// entry is 258.
constexpr std::uint32_t kClear = 256;
constexpr std::uint32_t kEnd = 257;

Palette numbered_palette(std::uint32_t salt) {
    Palette p;
    // The factor is odd, so its products modulo 2^24 differ for every k and no two entries of a
    // palette are equal. Two different 24-bit salts give palettes that differ at every index,
    // which lets a test tell the header's palette from the trailer's. With salt 0, entry 5 is
    // 0x050A0F.
    for (std::uint32_t k = 0; k < 256; ++k) p[k] = (k * 0x010203u + salt) & 0xFFFFFFu;
    return p;
}

// An LZP1 file of the given dimensions whose code stream is `codes`, written
// with the decoder's code widths; kClear and kEnd are written as such. The
// stream is padded to whole bytes.
Bytes file_with_codes(std::uint32_t width, std::uint32_t height,
                      std::initializer_list<std::uint32_t> codes) {
    Lzp1CodeWriter w;
    for (std::uint32_t c : codes) {
        // A clear goes through `put_clear` so that the writer's width and next free code restart
        // together with the decoder's.
        if (c == kClear)
            w.put_clear();
        else
            w.put_code(c);
    }
    w.flush();
    Bytes file = lzp1_header(width, height, numbered_palette(0));
    file.insert(file.end(), w.bytes().begin(), w.bytes().end());
    return file;
}

// An LZP1 file whose code stream decodes to `data` (pixels, then a trailer).
Bytes file_decoding_to(std::uint32_t width, std::uint32_t height, const Bytes& data,
                       const Palette& header_palette) {
    Bytes file = lzp1_header(width, height, header_palette);
    const Bytes codes = encode_lzp1_codes(data);
    file.insert(file.end(), codes.begin(), codes.end());
    return file;
}

std::string error_of(const LoadResult<IndexedImage>& r) {
    // Success becomes a text that is no error message, so a comparison fails readably and
    // `error()` is not called on a result that holds a value.
    return r ? std::string("(decoded)") : r.error().message;
}

TEST(Lzp1DecodeTest, RejectsBadInputWithTheMatchingError) {
    Bytes short_file = lzp1_header(1, 1, {});
    // A whole header is 1808 bytes, so this one is a single byte short.
    short_file.resize(1807);
    Bytes wrong_magic = file_with_codes(1, 1, {65, kEnd});
    wrong_magic[3] = '2';
    Bytes mid_code = lzp1_header(1, 1, {});
    mid_code.push_back(65);  // 8 of the 9 bits of the first code

    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    // With no previous code, 258 has nothing to build on, while 259 is already out of range. After
    // 65 and 66, entry 258 is taken and 259 is the next free code, which may be used; 260 is one
    // too far. 4097 x 4096 exceeds the limit of 2^24 pixels by one row of 4096, and 0x10000 x
    // 0x10000 is 2^32, which would wrap to 0 in 32 bits.
    const Case cases[] = {
        {"1807 bytes", short_file, "expected an LZP1 image"},
        {"empty input", Bytes{}, "expected an LZP1 image"},
        {"wrong magic", wrong_magic, "expected an LZP1 image"},
        {"width 0", file_with_codes(0, 5, {65, kEnd}), "invalid image dimensions"},
        {"height 0", file_with_codes(5, 0, {65, kEnd}), "invalid image dimensions"},
        {"4097 x 4096", file_with_codes(4097, 4096, {65, kEnd}), "invalid image dimensions"},
        {"product beyond 32 bits", file_with_codes(0x10000, 0x10000, {65, kEnd}),
         "invalid image dimensions"},
        {"header without codes", lzp1_header(1, 1, {}), "truncated LZP1 stream"},
        {"input ends inside a code", mid_code, "truncated LZP1 stream"},
        {"all pixels but no end code", file_with_codes(1, 1, {65}), "truncated LZP1 stream"},
        {"first code 258", file_with_codes(1, 1, {258, kEnd}),
         "LZP1 code refers to an empty dictionary"},
        {"258 right after a clear", file_with_codes(4, 1, {65, 66, kClear, 258, kEnd}),
         "LZP1 code refers to an empty dictionary"},
        {"first code 259", file_with_codes(1, 1, {259, kEnd}), "LZP1 code exceeds the dictionary"},
        {"code beyond the next free one", file_with_codes(8, 1, {65, 66, 260, kEnd}),
         "LZP1 code exceeds the dictionary"},
        {"end code first", file_with_codes(1, 1, {kEnd}), "pixel data ended early"},
        {"end code one pixel short", file_with_codes(2, 2, {65, 66, 67, kEnd}),
         "pixel data ended early"},
    };
    for (const Case& c : cases) {
        const auto result = decode_lzp1(c.file);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), LoadError::invalid(c.message)) << c.what;
    }
}

TEST(Lzp1DecodeTest, AcceptsAnyDimensionsWhoseProductIsInRange) {
    // An immediate end code gets past the dimension check and then fails
    // with its own message.
    const std::pair<std::uint32_t, std::uint32_t> accepted[] = {
        {4096, 4096}, {0x1000000, 1}, {1, 0x1000000}, {1, 1}, {0x80000, 32}};
    for (auto [w, h] : accepted)
        EXPECT_EQ(error_of(decode_lzp1(file_with_codes(w, h, {kEnd}))), "pixel data ended early")
            << w << " x " << h;
}

TEST(Lzp1DecodeTest, DecodesTheLargestImage) {
    const Bytes pixels(4096u * 4096u, 9);
    const auto image = decode_lzp1(file_decoding_to(4096, 4096, pixels, numbered_palette(0)));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 4096u);
    EXPECT_EQ(image->height, 4096u);
    EXPECT_EQ(image->pixels, pixels);
}

TEST(Lzp1DecodeTest, DecodesLiteralsAndStringCodes) {
    struct Case {
        const char* what;
        std::uint32_t width;
        // The arrays behind these lists live as long as `cases`, which is initialised in place. A
        // `Case` copied out of this scope would refer to a dead array.
        std::initializer_list<std::uint32_t> codes;
        Bytes pixels;
    };
    // In "dictionary strings", 2 adds entry 258 = {1, 2}; code 258 gives 1, 2 and adds 259 = {2,
    // 1}; 260 is then the next free code and stands for the previous string plus its own first
    // byte, {1, 2, 1}. After the clear in the fifth case, 6 adds no entry, so 258 is {6, 7} and
    // not {5, 6}.
    const Case cases[] = {
        {"literals", 3, {1, 2, 3, kEnd}, {1, 2, 3}},
        {"a code equal to the next free code", 3, {65, 258, kEnd}, {65, 65, 65}},
        {"a leading clear changes nothing", 3, {kClear, 65, 258, kEnd}, {65, 65, 65}},
        {"dictionary strings", 7, {1, 2, 258, 260, kEnd}, {1, 2, 1, 2, 1, 2, 1}},
        {"a clear forgets the previous code", 5, {5, kClear, 6, 7, 258, kEnd}, {5, 6, 7, 6, 7}},
        {"extra bytes are not pixels", 2, {1, 2, 3, 4, kEnd}, {1, 2}},
    };
    for (const Case& c : cases) {
        const auto image = decode_lzp1(file_with_codes(c.width, 1, c.codes));
        ASSERT_TRUE(image) << c.what << ": " << image.error().message;
        EXPECT_EQ(image->pixels, c.pixels) << c.what;
        EXPECT_EQ(image->palette, numbered_palette(0)) << c.what;
    }
}

// Codes that produce 1, 2, 3, ... copies of one byte: each string code
// equals the next free code.
Lzp1CodeWriter growing_runs(std::uint8_t byte, std::uint32_t count) {
    // `count` includes the literal, so it must be at least 1. Code 258 gives two copies, 259
    // three, and `count` codes give count * (count + 1) / 2 bytes. The caller decides whether to
    // flush or to write an end code.
    Lzp1CodeWriter w;
    w.put_code(byte);
    for (std::uint32_t i = 1; i < count; ++i) w.put_code(257 + i);
    return w;
}

TEST(Lzp1DecodeTest, StopsReadingOnceThePixelsAndTheLongestTrailerAreOut) {
    // 1 pixel + 792 trailer bytes = 793 bytes. Runs of 1..39 bytes make 780;
    // the 40th run crosses the limit and is cut there. No end code follows.
    Lzp1CodeWriter w = growing_runs(7, 40);
    w.flush();
    Bytes file = lzp1_header(1, 1, numbered_palette(0));
    file.insert(file.end(), w.bytes().begin(), w.bytes().end());
    auto image = decode_lzp1(file);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->pixels, Bytes{7});

    // Whatever follows is never read.
    file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    image = decode_lzp1(file);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->pixels, Bytes{7});

    // One run fewer leaves the output short of the limit: the end code is due.
    Lzp1CodeWriter short_by_one = growing_runs(7, 39);
    short_by_one.flush();
    file = lzp1_header(1, 1, numbered_palette(0));
    file.insert(file.end(), short_by_one.bytes().begin(), short_by_one.bytes().end());
    EXPECT_EQ(error_of(decode_lzp1(file)), "truncated LZP1 stream");
}

TEST(Lzp1DecodeTest, KeepsAFullDictionaryUntilAClear) {
    // 7935 literals fill entries 258 to 8191 with the pairs they form.
    Lzp1CodeWriter w;
    Bytes expected;
    // The first literal forms no pair, so the other 7934 fill the 7934 entries: entry 258 + j
    // holds j % 251 and (j + 1) % 251. Pairs repeat after 251 codes and still take new entries.
    for (std::uint32_t i = 0; i < 7935; ++i) {
        w.put_code(i % 251);
        expected.push_back(static_cast<std::uint8_t>(i % 251));
    }
    // If the dictionary were not exactly full here, the codes below would test something else.
    ASSERT_EQ(w.next_free(), 8192u);
    ASSERT_EQ(w.width(), 13u);
    // A full dictionary takes no new entries and keeps its old ones.
    for (std::uint32_t code : {5u, 300u, 8191u}) w.put_code(code);
    // Code 300 is entry 258 + 42 and gives 42, 43. Code 8191 is the last entry, with j = 7933.
    expected.insert(expected.end(), {5, 42, 43, 7933 % 251, 7934 % 251});
    // A clear starts over at 9 bits.
    w.put_clear();
    w.put_code(9);
    // 258 is the next free code again and gives 9, 9. Had the old dictionary survived, it would
    // give 0, 1.
    w.put_code(258);
    expected.insert(expected.end(), {9, 9, 9});
    w.put_end();
    Bytes file = lzp1_header(static_cast<std::uint32_t>(expected.size()), 1, {});
    file.insert(file.end(), w.bytes().begin(), w.bytes().end());
    const auto image = decode_lzp1(file);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->pixels, expected);
}

TEST(Lzp1DecodeTest, SizesItsOutputByTheStreamNotByTheStatedDimensions) {
    // k codes of 9 bits decode to at most 1 + 2 + ... + k bytes, which runs
    // of growing length reach exactly.
    for (std::uint32_t k : {1u, 2u, 40u, 200u}) {
        Lzp1CodeWriter w = growing_runs(7, k);
        w.put_end();
        Bytes file = lzp1_header(k * (k + 1) / 2, 1, numbered_palette(0));
        file.insert(file.end(), w.bytes().begin(), w.bytes().end());
        const auto image = decode_lzp1(file);
        ASSERT_TRUE(image) << k << " codes: " << image.error().message;
        EXPECT_EQ(image->pixels, Bytes(k * (k + 1) / 2, 7)) << k << " codes";
    }

    // A few bytes of stream under the largest dimensions take kilobytes, not
    // the 16 MiB the header asks for, and still fail as before.
    Lzp1CodeWriter w = growing_runs(7, 40);
    w.flush();
    Bytes file = lzp1_header(4096, 4096, numbered_palette(0));
    file.insert(file.end(), w.bytes().begin(), w.bytes().end());
    // Created after the file is built, so that work falls outside its lifetime. The 40 codes take
    // 45 bytes and can decode to 820 bytes.
    test::LargestAllocation largest;
    EXPECT_EQ(error_of(decode_lzp1(file)), "truncated LZP1 stream");
    EXPECT_LT(largest.bytes(), 64u * 1024u);
}

TEST(Lzp1DecodeTest, UnpacksPaletteBytesAsRedGreenBlue) {
    Bytes file = file_with_codes(1, 1, {0, kEnd});
    // The header's palette starts at byte 12 with three bytes per entry, so entry 5 lies at bytes
    // 27 to 29. 18, 52 and 86 are 0x12, 0x34 and 0x56; with three different values, swapped
    // channels show.
    file[12 + 3 * 5 + 0] = 18;
    file[12 + 3 * 5 + 1] = 52;
    file[12 + 3 * 5 + 2] = 86;
    file[12 + 3 * 255 + 0] = 255;
    file[12 + 3 * 255 + 1] = 255;
    file[12 + 3 * 255 + 2] = 255;
    const auto image = decode_lzp1(file);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->palette[5], 0x123456u);
    EXPECT_EQ(image->palette[255], 0xFFFFFFu);
}

// A trailer: "LZP1", `gap` filler bytes, the palette bytes, "CerP", and
// `extra` more bytes.
Bytes trailer(const char* magic, std::size_t gap, const Palette& palette, std::size_t extra = 0) {
    // Copies four characters without the terminator, so `magic` must have at least four. The
    // palette starts at 4 + gap and the closing tag 768 bytes later.
    Bytes t(magic, magic + 4);
    t.resize(4 + gap, 0xEE);
    for (std::uint32_t c : palette) {
        t.push_back(static_cast<std::uint8_t>(c >> 16));
        t.push_back(static_cast<std::uint8_t>(c >> 8));
        t.push_back(static_cast<std::uint8_t>(c));
    }
    t.insert(t.end(), {'C', 'e', 'r', 'P'});
    t.resize(t.size() + extra, 0xDD);
    return t;
}

TEST(Lzp1DecodeTest, TakesThePaletteFromATaggedTrailer) {
    const Palette header = numbered_palette(0);
    const Palette carried = numbered_palette(0x777777);
    // The tag twice: at 780 (palette at 12) and at 788 (palette at 20).
    Bytes two_tags = trailer("LZP1", 8, carried);
    // The first tag ends at 784, and four fillers put the end of the second at 792, just within
    // the longest trailer.
    two_tags.insert(two_tags.end(), {1, 2, 3, 4, 'C', 'e', 'r', 'P'});
    // A trailer cut at 792 bytes: the palette at 21 would need 793.
    Bytes cut_off = trailer("LZP1", 17, carried);
    struct Case {
        const char* what;
        Bytes trailer;
        Palette expected;
    };
    // Palettes are found at offsets 12, 16 and 20, while 11 and 21 lie one byte outside that
    // range. A trailer that does not fit is no error: the image loads with the header's palette.
    const Case cases[] = {
        {"palette at offset 12", trailer("LZP1", 8, carried), carried},
        {"palette at offset 20", trailer("LZP1", 16, carried), carried},
        {"palette at offset 16, bytes after the tag", trailer("LZP1", 12, carried, 4), carried},
        {"palette at offset 11", trailer("LZP1", 7, carried), header},
        {"palette at offset 21", cut_off, header},
        {"another magic", trailer("LZP2", 8, carried), header},
        {"trailer of 3 bytes", Bytes{'L', 'Z', 'P'}, header},
        {"trailer is only the magic", Bytes{'L', 'Z', 'P', '1'}, header},
        {"no trailer", Bytes{}, header},
    };
    const Bytes pixels = {3, 1, 4, 1, 5, 9};
    for (const Case& c : cases) {
        Bytes data = pixels;
        data.insert(data.end(), c.trailer.begin(), c.trailer.end());
        const auto image = decode_lzp1(file_decoding_to(3, 2, data, header));
        ASSERT_TRUE(image) << c.what << ": " << image.error().message;
        EXPECT_EQ(image->pixels, pixels) << c.what;
        EXPECT_EQ(image->palette, c.expected) << c.what;
    }

    // Of two tags the first wins: the palette at 20 would start with the
    // last bytes of the one at 12.
    Bytes data = pixels;
    data.insert(data.end(), two_tags.begin(), two_tags.end());
    const auto image = decode_lzp1(file_decoding_to(3, 2, data, header));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->palette, carried);
}

// `pixel` is called once per index in rising order, which matters for callables that draw from a
// random generator. The palette is salted with the width, so images of different widths carry
// different palettes.
IndexedImage make_image(std::uint32_t width, std::uint32_t height, auto pixel) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.palette = numbered_palette(width);
    image.pixels.resize(std::size_t{width} * height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixel(i);
    return image;
}

TEST(Lzp1EncodeTest, RoundTripsThroughTheDecoder) {
    std::mt19937 random(4);
    auto noise = [&](std::size_t) { return static_cast<std::uint8_t>(random()); };
    auto few_values = [&](std::size_t) { return static_cast<std::uint8_t>(random() % 3); };
    // A constant image gives long growing runs, while noise seldom repeats a pair, so its 65536
    // pixels fill even a 13-bit dictionary several times. The ramps and the three-valued image lie
    // in between.
    const IndexedImage images[] = {
        make_image(1, 1, [](std::size_t) -> std::uint8_t { return 42; }),
        make_image(300, 200, [](std::size_t) -> std::uint8_t { return 0; }),
        make_image(256, 256, [](std::size_t i) { return static_cast<std::uint8_t>(i); }),
        make_image(97, 61, [](std::size_t i) { return static_cast<std::uint8_t>(i / 97 + i % 97); }),
        make_image(1024, 64, noise),
        make_image(512, 512, few_values),
    };
    struct Setting {
        int max_code_width;
        bool clear_when_full;
    };
    // Narrow limits fill the dictionary sooner: 9 bits leave codes 258 to 511, just 254 entries.
    // `{13, false}` covers an encoder that goes on without a clear.
    const Setting settings[] = {{13, true}, {13, false}, {12, true}, {10, true}, {9, true}};
    for (const IndexedImage& image : images) {
        for (const Setting& s : settings) {
            Lzp1WriteOptions options;
            options.max_code_width = s.max_code_width;
            options.clear_when_full = s.clear_when_full;
            const auto decoded = decode_lzp1(encode_lzp1(image, options));
            ASSERT_TRUE(decoded) << image.width << " x " << image.height << ", " << s.max_code_width
                                 << " bits: " << decoded.error().message;
            EXPECT_EQ(*decoded, image) << image.width << " x " << image.height << ", "
                                       << s.max_code_width << " bits";
        }
    }
}

TEST(Lzp1EncodeDeathTest, RefusesACodeWiderThanTheCodeWidth) {
    Lzp1CodeWriter writer;
    writer.put_code(511);  // the widest code at 9 bits
    // 512 needs ten bits while the width is still 9. The pattern matches the text of the failed
    // check, so its brackets are escaped.
    EXPECT_DEATH(writer.put_code(512), "internal error: .*code < \\(1u << width_\\)");
}

TEST(Lzp1EncodeTest, CarriesThePaletteInATrailerOnRequest) {
    const IndexedImage image = make_image(10, 10, [](std::size_t i) { return static_cast<std::uint8_t>(i); });
    Lzp1WriteOptions options;
    // The header gets a palette that is not the image's, so the image's own can come back only
    // from the trailer.
    options.header_palette = numbered_palette(0x555555);
    const Bytes file = encode_lzp1(image, options);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 1808),
              lzp1_header(10, 10, numbered_palette(0x555555)));
    const auto decoded = decode_lzp1(file);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, image);
}

}  // namespace
}  // namespace vh
