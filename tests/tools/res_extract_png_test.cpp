// varnholt3-res extract and png: exact bytes, exact pixels and palette, and
// output names that never leave the folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/safe_text.hpp"
#include "formats/archive.hpp"
#include "formats/archive_writer.hpp"
#include "formats/lzp1.hpp"
#include "formats/lzp1_writer.hpp"
#include "formats/pcx.hpp"
#include "formats/pcx_writer.hpp"
#include "res/safe_file_name.hpp"
#include "res_support.hpp"
#include "support/temp_dir.hpp"

namespace vh::test {
namespace {

namespace fs = std::filesystem;

// Runs the extract and png commands on archives that are mostly built in the test, then checks the
// files they leave behind. Synthetic images from a seed are encoded, stored and converted, and the
// PNG's stored indices and palette are compared with the image that went in. Entries of the demo
// archive have no such source, so there the library's own reader and decoder give the expected
// result. Listing the temporary folder afterwards shows whether a command wrote anything outside
// its place or left a file after a refusal.
IndexedImage picture(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        // The cast keeps the low 8 bits, so the indices run on past 255: with seed 7, pixel 100
        // gives 700 >> 3 = 87 and pixel 300 gives 262, stored as 6.
        image.pixels.push_back(static_cast<std::uint8_t>((i * seed) >> 3));
    }
    // The multiplier is odd, so the 256 entries stay distinct after the cut to 24 bits; a palette
    // with entries swapped or shifted cannot compare equal.
    for (std::uint32_t i = 0; i < 256; ++i) image.palette[i] = (i * 0x2B1D05u + seed) & 0xFFFFFF;
    return image;
}

// The walk is recursive and lists folders as well as files, so counts taken from it must include
// each subfolder itself.
std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(e.path(), dir).string());
    return names;
}

// The PNG at `path` holds exactly the decoder's indices and palette.
void expect_same_picture(const std::string& path, const IndexedImage& decoded, const std::string& what) {
    const StoredPng png = read_stored_png(path);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE) << what;
    EXPECT_EQ(png.bit_depth, 8) << what;
    EXPECT_EQ(png.width, decoded.width) << what;
    EXPECT_EQ(png.height, decoded.height) << what;
    EXPECT_TRUE(png.samples == decoded.pixels) << what;
    // The four-iterator form also fails when the lengths differ, so a palette shortened to the
    // colours in use would not pass.
    EXPECT_TRUE(std::equal(decoded.palette.begin(), decoded.palette.end(), png.palette.begin(), png.palette.end()))
        << what;
    EXPECT_TRUE(png.alpha.empty()) << what;
}

TEST(ResExtract, BytesComeOutExactlyAndNamesStayInTheFolder) {
    TempDir dir;
    // Order matters: the index sets each entry's content, and the -o case below expects entry 3,
    // a/b.bin.
    const std::vector<std::string> names = {"plain.bin", "../up.bin", "/abs.bin", "a/b.bin", "..",
                                            ".hidden", "\x1b[2Jx", "sp ace", "C:\\x"};
    ArchiveWriter w;
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The NUL, the 0xff byte and the CRLF would expose handling as a C string or as text. The
        // filler below grows by 1000 bytes an entry, from none for the first to 8000 for the
        // ninth.
        std::string data = "entry " + std::to_string(i) + std::string(1, '\0') + "\xff\r\n";
        data += std::string(i * 1000, static_cast<char>(i));
        contents.push_back(data);
        w.add(names[i], data);
    }
    ASSERT_TRUE(w.write_file(dir.file("game.res")));
    // The commands run one level below the archive, so a name that climbed out with ../ would land
    // in the temporary folder and be caught by the count there.
    fs::create_directory(dir.path() / "work");
    const std::string work = (dir.path() / "work").string();

    std::set<std::string> expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto run = run_res({"extract", "../game.res", names[i]}, work);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string file = res::safe_file_name(names[i]);
        // The command prints the escaped form of the name, while the file on disk is looked up
        // under the unescaped one.
        EXPECT_EQ(run.out, escape_text(file) + "\n");
        EXPECT_EQ(read_text(work + "/" + file), contents[i]) << file;
        expected.insert(file);
    }
    // Each file landed in the working folder, under its own name.
    EXPECT_EQ(files_in(work), expected);
    EXPECT_EQ(files_in(dir.path()).size(), expected.size() + 2);  // the archive and the folder itself

    // The name the user gives with -o is the user's own.
    const auto named = run_res({"extract", "game.res", "A/B.BIN", "-o", "work/chosen.bin"}, dir.path());
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "work/chosen.bin\n");
    // A/B.BIN was asked for and a/b.bin is stored: entries are found whatever the case.
    EXPECT_EQ(read_text(work + "/chosen.bin"), contents[3]);

    const auto missing = run_res({"extract", "game.res", "gone.bin"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "game.res: gone.bin is missing from the archive\n");
}

TEST(ResExtract, DemoEntriesComeOutByteForByte) {
    TempDir dir;
    auto archive = ResourceArchive::open(VH_DEMO_ARCHIVE);
    for (const char* name : {"C1M3_D.PCX", "VRBH_BOD.3DO", "m01.mis"}) {
        // Each round writes the same out.bin again, hence --force.
        const auto run = run_res({"extract", VH_DEMO_ARCHIVE, name, "-o", "out.bin", "--force"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(read_file(dir.file("out.bin")) == archive->read_entry(name).value()) << name;
    }
}

TEST(ResPng, ImagesComeBackWithTheDecodersPixelsAndPalette) {
    TempDir dir;
    const IndexedImage lzp1 = picture(67, 29, 7);
    const IndexedImage trailer = picture(5, 300, 11);  // palette in the trailer, another in the header
    const IndexedImage pcx = picture(33, 17, 13);       // odd width: each row stored padded
    ArchiveWriter w;
    w.add("LAYER.PCX", encode_lzp1(lzp1));
    // The two palettes differ in every entry, the first being 11 in the trailer and 99 in the
    // header, so taking the header's one fails the comparison.
    w.add("TRAILER.LZP", encode_lzp1(trailer, {.header_palette = picture(1, 1, 99).palette}));
    // The window starts at 4,2 instead of the origin; the picture must still come out 33 by 17.
    w.add("SKIN.PCX", encode_pcx(pcx, {.xmin = 4, .ymin = 2}));
    w.add("../../x.pcx", encode_pcx(pcx));
    ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));

    // The output name follows the name as typed, not as stored: layer.pcx finds LAYER.PCX and
    // gives layer.pcx.png. The slashes of the last one become underscores.
    const struct {
        const char* name;
        const IndexedImage* image;
        const char* file;
    } cases[] = {
        {"layer.pcx", &lzp1, "layer.pcx.png"},
        {"TRAILER.LZP", &trailer, "TRAILER.LZP.png"},
        {"SKIN.PCX", &pcx, "SKIN.PCX.png"},
        {"../../x.pcx", &pcx, "_.._.._x.pcx.png"},
    };
    for (const auto& c : cases) {
        const auto run = run_res({"png", c.name}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.file) + "\n");
        expect_same_picture(dir.file(c.file), *c.image, c.name);
    }
    // Four pictures and the archive.
    EXPECT_EQ(files_in(dir.path()).size(), 5u);
}

TEST(ResPng, DemoImagesMatchTheDecoders) {
    TempDir dir;
    auto archive = ResourceArchive::open(VH_DEMO_ARCHIVE);
    // A terrain layer, a PCX texture and an LZP1 texture.
    for (const char* name : {"C1M3_C.PCX", "HBODY1.PCX", "HGLASS.PCX"}) {
        const auto run = run_res({"png", VH_DEMO_ARCHIVE, name, "-o", "out.png", "--force"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        expect_same_picture(dir.file("out.png"), decode_texture(archive->read_entry(name).value()).value(), name);
    }
}

TEST(ResPng, EntriesThatAreNoPicturesAreRefused) {
    TempDir dir;
    ArchiveWriter w;
    w.add("m01.mis", "; mission\n");
    w.add("EMPTY.PCX", "");
    // The first byte, 0x0a, is the PCX signature, so this entry gets past the check that m01.mis
    // fails and is refused by the PCX decoder instead.
    w.add("BAD.PCX", "\x0a\x05 too short");
    std::vector<std::uint8_t> cut = encode_lzp1(picture(8, 8, 3));
    // Enough is left for the data to be recognised as LZP1, so the error must be the truncation
    // and not the unknown format.
    cut.resize(1810);
    w.add("CUT.PCX", cut);
    ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"m01.mis", "m01.mis: neither an LZP1 nor a PCX image"},
        {"EMPTY.PCX", "EMPTY.PCX: neither an LZP1 nor a PCX image"},
        {"BAD.PCX", "BAD.PCX: expected an indexed PCX texture"},
        {"CUT.PCX", "CUT.PCX: truncated LZP1 stream"},
    };
    for (const auto& c : cases) {
        const auto run = run_res({"png", c.name}, dir.path());
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err, std::string(c.error) + "\n");
    }
    // Only the archive remains: a refused entry leaves no empty or partial PNG.
    EXPECT_EQ(files_in(dir.path()).size(), 1u);
}

}  // namespace
}  // namespace vh::test
