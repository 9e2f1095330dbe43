// The decoder against a plain model of the format on many random and broken
// streams: the same image, or the same error, every time.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <span>
#include <string>

#include "formats/lzp1.hpp"
#include "formats/lzp1_writer.hpp"
#include "support/printers.hpp"
#include "support/random.hpp"

namespace vh {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The format at its plainest: the dictionary holds whole strings, bits are
// read one at a time, and the output grows byte by byte.
LoadResult<IndexedImage> model_decode(const Bytes& file) {
    auto fail = [](const char* m) { return std::unexpected(LoadError::invalid(m)); };
    if (file.size() < 1808 || std::memcmp(file.data(), "LZP1", 4) != 0) return fail("expected an LZP1 image");
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 4; i-- > 0;) v = v << 8 | file[at + i];
        return v;
    };
    IndexedImage image;
    image.width = u32(4);
    image.height = u32(8);
    const std::uint64_t n = std::uint64_t{image.width} * image.height;
    if (n == 0 || n > 16777216) return fail("invalid image dimensions");
    const std::uint64_t limit = n + 792;

    // Codes 258 and up are read only below the next free code, so only
    // entries this decode has written since its last clear: the table can
    // be kept from one decode to the next rather than made anew (8,192
    // vectors each time, the slowest part of these tests).
    static std::vector<Bytes> strings(8192);
    std::uint32_t width = 9, next_free = 258;
    bool has_previous = false;
    Bytes previous;
    Bytes out;
    std::size_t bit = 1808 * 8;
    while (out.size() < limit) {
        if (bit + width > file.size() * 8) return fail("truncated LZP1 stream");
        std::uint32_t code = 0;
        for (std::uint32_t i = 0; i < width; ++i, ++bit) code |= ((std::uint32_t{file[bit / 8]} >> (bit % 8)) & 1u) << i;
        if (code == 256) {
            width = 9;
            next_free = 258;
            has_previous = false;
            continue;
        }
        if (code == 257) break;
        Bytes current;
        if (code < 256) {
            current = {static_cast<std::uint8_t>(code)};
        } else if (code < next_free) {
            current = strings[code];
        } else if (code == next_free) {
            if (!has_previous) return fail("LZP1 code refers to an empty dictionary");
            current = previous;
            current.push_back(previous[0]);
        } else {
            return fail("LZP1 code exceeds the dictionary");
        }
        for (std::uint8_t b : current)
            if (out.size() < limit) out.push_back(b);
        if (has_previous && next_free < 8192) {
            strings[next_free] = previous;
            strings[next_free].push_back(current[0]);
            if (next_free + 1 == (1u << width) && width < 13) ++width;
            ++next_free;
        }
        previous = std::move(current);
        has_previous = true;
    }
    if (out.size() < n) return fail("pixel data ended early");

    std::size_t rgb = 12;
    const Bytes trailer(out.begin() + static_cast<std::ptrdiff_t>(n), out.end());
    if (trailer.size() >= 4 && std::memcmp(trailer.data(), "LZP1", 4) == 0) {
        for (std::size_t i = 12; i <= 20; ++i) {
            if (trailer.size() >= i + 772 && std::memcmp(&trailer[i + 768], "CerP", 4) == 0) {
                const auto palette = std::span(trailer).subspan(i, 768);
                out.insert(out.end(), palette.begin(), palette.end());
                rgb = 0;
                break;
            }
        }
    }
    const std::uint8_t* source = rgb == 0 ? out.data() + out.size() - 768 : file.data() + 12;
    for (std::size_t k = 0; k < 256; ++k)
        image.palette[k] = std::uint32_t{source[3 * k]} << 16 | std::uint32_t{source[3 * k + 1]} << 8 |
                           source[3 * k + 2];
    out.resize(n);
    image.pixels = std::move(out);
    return image;
}

// Whether the file holds an image, by the model.
bool expect_same(const Bytes& file, const std::string& what) {
    const auto expected = model_decode(file);
    const auto actual = decode_lzp1(file);
    EXPECT_EQ(actual.has_value(), expected.has_value())
        << what << ": " << (actual ? expected.error().message : actual.error().message);
    if (actual && expected) {
        EXPECT_TRUE(*actual == *expected) << what;
    } else if (!actual && !expected) {
        EXPECT_EQ(actual.error(), expected.error()) << what;
    }
    return expected.has_value();
}

Bytes random_header(std::mt19937& random, std::uint32_t width, std::uint32_t height) {
    std::array<std::uint32_t, 256> palette;
    for (auto& c : palette) c = test::below(random, 0x1000000);
    return lzp1_header(width, height, palette);
}

// Streams of mostly meaningful codes: literals, earlier strings, the next
// free code, now and then a clear, a bad code, an end code, a cut or junk.
TEST(Lzp1ModelTest, AgreesOnRandomCodeStreams) {
    std::mt19937 random(1);
    int images = 0;
    for (int round = 0; round < 400; ++round) {
        const bool large = round % 4 == 0;
        const std::uint32_t width = 1 + test::below(random, large ? 700 : 60);
        const std::uint32_t height = 1 + test::below(random, large ? 400 : 20);
        const std::uint32_t alphabet = 1 + test::below(random, 256);
        const std::uint32_t codes = large ? 20000 + test::below(random, 40000) : test::below(random, 3000);
        // Chances per 100,000 codes; some rounds never clear or go wrong, so
        // that the dictionary fills up.
        const std::uint32_t clears = random() % 2 ? 200 : 0;
        const std::uint32_t bad = clears + (random() % 2 ? 100 : 0);
        const std::uint32_t ends = bad + 5;
        const std::uint32_t repeats = ends + 5000;
        const std::uint32_t strings = repeats + 10000 + test::below(random, 50000);
        Lzp1CodeWriter w;
        bool has_previous = false;
        for (std::uint32_t i = 0; i < codes; ++i) {
            const std::uint32_t roll = test::below(random, 100000);
            const std::uint32_t next = w.next_free();
            if (roll < clears) {
                w.put_clear();
                has_previous = false;
                continue;
            }
            if (roll < bad) {
                w.put_code(std::min<std::uint32_t>(next + 1 + test::below(random, 4), (1u << w.width()) - 1));
                continue;
            }
            if (roll < ends) {
                w.put_code(257);
                break;
            }
            std::uint32_t code;
            if (roll < repeats && next < 8192 && (has_previous || random() % 64 == 0))
                code = next;
            else if (roll < strings && next > 258)
                code = 258 + test::below(random, next - 258);
            else
                code = test::below(random, alphabet);
            w.put_code(code);
            has_previous = true;
        }
        if (random() % 3 != 0) w.put_end();
        w.flush();
        Bytes file = random_header(random, width, height);
        file.insert(file.end(), w.bytes().begin(), w.bytes().end());
        if (random() % 8 == 0) file.resize(file.size() - random() % std::min<std::size_t>(file.size(), 40));
        if (random() % 8 == 0) file.insert(file.end(), 1 + random() % 16, static_cast<std::uint8_t>(random()));
        images += expect_same(file, "round " + std::to_string(round));
    }
    // The generator must reach both outcomes often.
    EXPECT_GT(images, 100);
    EXPECT_LT(images, 350);
}

// Teaches the decoder's dictionary the string `s` (two bytes or more) and
// returns its code. Each step writes a known prefix of `s` and then its next
// byte, which makes the prefix one byte longer: it is the newest entry, just
// below the next free code. Writes 2 + 3 + 4 + ... + s.size() bytes.
std::uint32_t learn(Lzp1CodeWriter& w, const Bytes& s) {
    w.put_code(s[0]);
    w.put_code(s[1]);
    for (std::size_t k = 2; k < s.size(); ++k) {
        w.put_code(w.next_free() - 1);
        w.put_code(s[k]);
    }
    return w.next_free() - 1;
}

// The last byte of the longest trailer is the "P" of a tag at trailer offset
// 788, written by the last string: a repeat of the previous string that ends
// right at the end, or a dictionary string or a repeat that is cut there.
TEST(Lzp1ModelTest, AgreesWhenTheLastStringMeetsTheEnd) {
    // S starts with the tag's last byte and ends with its first three, so
    // S + "P" ends with the tag. Its length keeps the earlier copies of the
    // tag away from the offsets where the decoder looks.
    static const Bytes s = {'P', 9, 9, 9, 9, 9, 9, 9, 'C', 'e', 'r'};
    constexpr std::size_t learned = 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11;
    struct Case {
        const char* what;
        std::size_t length;  // of the bytes all the codes stand for, before any cut
        void (*codes)(Lzp1CodeWriter&);
    };
    const Case cases[] = {
        {"repeat ending at the end", learned + 11 + 12,
         [](Lzp1CodeWriter& w) {
             w.put_code(learn(w, s));
             w.put_code(w.next_free());  // S + P
         }},
        {"dictionary string cut", learned + 11 + 12 + 12 + 13 - 1,
         [](Lzp1CodeWriter& w) {
             w.put_code(learn(w, s));
             const std::uint32_t sp = w.next_free();
             w.put_code(sp);                 // S + P
             w.put_code(sp);                 // S + P again
             w.put_code(w.next_free() - 1);  // S + P + P
         }},
        {"repeat cut", learned + 11 + 12 + 13 - 1,
         [](Lzp1CodeWriter& w) {
             w.put_code(learn(w, s));
             w.put_code(w.next_free());  // S + P
             w.put_code(w.next_free());  // S + P + P
         }},
    };
    for (const Case& c : cases) {
        // One pixel, then the trailer's magic and filler up to the codes.
        Lzp1CodeWriter w;
        for (std::uint32_t b : {0u, 0x4Cu, 0x5Au, 0x50u, 0x31u}) w.put_code(b);
        for (std::size_t at = 5; at < 793 - c.length; ++at) w.put_code(9);
        c.codes(w);
        w.flush();
        Bytes file = lzp1_header(1, 1, {});
        file.insert(file.end(), w.bytes().begin(), w.bytes().end());
        expect_same(file, c.what);
        const auto image = decode_lzp1(file);
        ASSERT_TRUE(image) << c.what;
        EXPECT_NE(image->palette, (std::array<std::uint32_t, 256>{})) << c.what << ": trailer ignored";
    }
}

// One stream of dictionary strings of every length from 2 to 48, read as
// images of 1 to 1600 pixels: the end of the output meets every string at
// every distance.
TEST(Lzp1ModelTest, AgreesWhereverTheOutputEnds) {
    Bytes s(48);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i + 1);
    Lzp1CodeWriter w;
    learn(w, s);
    // Learning makes every other entry a prefix: 258 + 2k is the one of
    // length k + 2.
    for (std::uint32_t i = 0; i < 47; ++i) w.put_code(258 + 2 * ((i * 19) % 47));
    w.put_end();
    int images = 0;
    for (std::uint32_t n = 1; n <= 1600; ++n) {
        Bytes file = lzp1_header(n, 1, {});
        file.insert(file.end(), w.bytes().begin(), w.bytes().end());
        images += expect_same(file, std::to_string(n) + " pixels");
    }
    EXPECT_GT(images, 1500);
}

// Valid files with a few bits flipped or bytes cut off, and plain noise.
TEST(Lzp1ModelTest, AgreesOnDamagedFiles) {
    std::mt19937 random(2);
    for (int round = 0; round < 300; ++round) {
        IndexedImage image;
        image.width = 1 + test::below(random, 200);
        image.height = 1 + test::below(random, 50);
        const std::uint32_t alphabet = 1 + test::below(random, 16);
        for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i)
            image.pixels.push_back(static_cast<std::uint8_t>(random() % 8 == 0 ? random() : random() % alphabet));
        Lzp1WriteOptions options;
        if (round % 2) options.header_palette.emplace();
        options.max_code_width = 9 + static_cast<int>(random() % 5);
        Bytes file = encode_lzp1(image, options);
        expect_same(file, "intact " + std::to_string(round));
        for (std::uint32_t flips = 1 + test::below(random, 3); flips > 0; --flips) {
            const std::size_t at = 1808 + random() % (file.size() - 1808);
            file[at] ^= static_cast<std::uint8_t>(1u << random() % 8);
        }
        expect_same(file, "flipped " + std::to_string(round));
        file.resize(1808 + random() % (file.size() - 1807));
        expect_same(file, "cut " + std::to_string(round));

        Bytes noise = random_header(random, 1 + test::below(random, 30), 1 + test::below(random, 30));
        for (std::uint32_t i = test::below(random, 300); i > 0; --i) noise.push_back(static_cast<std::uint8_t>(random()));
        expect_same(noise, "noise " + std::to_string(round));
    }
}

}  // namespace
}  // namespace vh
