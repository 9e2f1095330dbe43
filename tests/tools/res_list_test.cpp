// varnholt3-res list: every entry, what it holds, and why a reader refuses it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/archive.hpp"
#include "formats/archive_writer.hpp"
#include "formats/lzp1_writer.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"
#include "res_support.hpp"
#include "support/temp_dir.hpp"

namespace vh::test {
namespace {

// Builds a deterministic indexed image. Pixels are multiples of 37 cut to a byte, so a 4x2 image
// ends in 7 * 37 = 259, stored as 3. Palette entries are cut to 24 bits.
IndexedImage picture(std::uint32_t width, std::uint32_t height) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    for (std::uint32_t i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 37));
    for (std::uint32_t i = 0; i < 256; ++i) image.palette[i] = (i * 0x01F3A7u) & 0xFFFFFF;
    return image;
}

// Gives the smallest model with one material, three vertices and one face. The texture name is
// what the test varies: the listing resolves it against the other archive entries.
Model3do one_triangle(std::string texture) {
    Model3do model;
    model.materials = {{.texture = std::move(texture), .colour = 0x405060}};
    model.vertices = {{.a = 1000}, {.b = 1000}, {.c = 1000}};
    model.faces = {{0, {0, 1, 2}}};
    return model;
}

// The columns stay text, because the heading line is parsed into a Row as well.
struct Row {
    std::string name, start, length, content;
};

// Splits the listing into its columns: three words, then the content after
// the two spaces that end the length column.
std::vector<Row> rows_of(const std::string& listing, std::size_t& content_column) {
    std::vector<Row> rows;
    std::istringstream lines(listing);
    std::string line;
    // npos means that no line has been measured yet. The first line, the heading, then sets the
    // column that the later lines must share.
    content_column = std::string::npos;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Row row;
        words >> row.name >> row.start >> row.length;
        // After three words tellg() stands just past the length, and two more characters reach the
        // content. In "a.mis  40  12  mission" the length ends at 13, so the content starts at 15.
        // This relies on names printed without spaces and on some text after the length.
        const std::size_t at = static_cast<std::size_t>(words.tellg()) + 2;
        row.content = line.substr(at);
        if (content_column == std::string::npos) content_column = at;
        EXPECT_EQ(at, content_column) << "columns out of line: " << line;
        rows.push_back(row);
    }
    return rows;
}

// Packs good and damaged entries into one archive and compares each listed row with it. The order
// of the add() calls is the order of the names and contents arrays below, so the three must change
// together.
TEST(ResList, ShowsEveryEntryWithItsContentOrItsError) {
    TempDir dir;
    ArchiveWriter w;
    w.add("TERRAIN.PCX", encode_lzp1(picture(3, 2)));
    // A header that promises 2x2 pixels with no data after it, which makes the stream end too
    // early.
    w.add("BROKEN.PCX", lzp1_header(2, 2, {}));
    w.add("SKIN.PCX", encode_pcx(picture(4, 2)));
    w.add("BAD.PCX", "not a picture");
    w.add("PART.3DO", encode_3do(one_triangle("SKIN.PCX")));
    // GONE.PCX is never added, so the model itself decodes but its texture cannot be found.
    w.add("LOST.3DO", encode_3do(one_triangle("GONE.PCX")));
    w.add("a.mis", "; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n<\n; Trigger Data ENDS\n");
    w.add("b.MIS", "no rules here\n");
    w.add("notes.txt", "hello");
    // Differs from SKIN.PCX in case alone. The listing treats the two as one name, and the earlier
    // entry wins.
    w.add("skin.pcx", encode_pcx(picture(1, 1)));
    // These bytes are not valid UTF-8, while the escape character of the next entry is. Both are
    // printed escaped, but just this one gets the remark about its name.
    w.add("\xff\xfe", "x");
    w.add("\x1b[2J", "");
    w.add("RANGE.BIN", "abc");
    std::vector<std::uint8_t> bytes = w.bytes();
    // The records start at byte 36 and take 20 bytes each. RANGE.BIN is the thirteenth entry,
    // index 12, so its record starts at 276 and the bytes changed are 292 and 293. An entry added
    // before it must raise the 12.
    const std::size_t range_record = 36 + 20 * 12;
    bytes[range_record + 16] = 0xFF;  // a length far past the end of the file
    bytes[range_record + 17] = 0xFF;
    const std::string path = dir.write("data.res", bytes);

    const auto run = run_res({"list", "data.res"}, dir.path());
    // Damaged entries do not make the command fail: their errors belong to the rows, and standard
    // error stays empty.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // Starts and lengths are taken from the archive reader, so the test need not know how the
    // writer lays out the data. The damaged record is still among the entries, with its changed
    // length.
    auto archive = ResourceArchive::open(path);
    const auto entries = archive->entries().value();
    const char* const names[] = {"TERRAIN.PCX", "BROKEN.PCX", "SKIN.PCX", "BAD.PCX", "PART.3DO", "LOST.3DO",
                                 "a.mis", "b.MIS", "notes.txt", "skin.pcx", "\\xff\\xfe", "\\x1b[2J", "RANGE.BIN"};
    // The kind follows the data for images, as TERRAIN.PCX holds LZP1. The counts also cover
    // singular and plural, "1 face" against "3 vertices".
    const char* const contents[] = {
        "LZP1 image, 3x2",
        "LZP1 image, error: truncated LZP1 stream",
        "PCX image, 4x2",
        "PCX image, error: expected an indexed PCX texture",
        "3DO1 model, 1 material, 3 vertices, 1 face",
        "3DO1 model, error: GONE.PCX is missing from the archive",
        "mission, 1 rule",
        "mission, error: missing trigger data begin marker",
        "other",
        "PCX image, 1x1 (hidden by an earlier entry of the same name)",
        "other (name is not UTF-8: never found by name)",
        "other",
        "error: invalid archive entry range",
    };
    std::size_t content_column = 0;
    const auto rows = rows_of(run.out, content_column);
    // One row more than the entries, for the heading. This has to be an ASSERT, because the loop
    // reads rows[i + 1].
    ASSERT_EQ(rows.size(), entries.size() + 1);
    EXPECT_EQ(rows[0].name + rows[0].start + rows[0].length + rows[0].content, "NAMESTARTLENGTHCONTENT");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Row& row = rows[i + 1];
        EXPECT_EQ(row.name, names[i]);
        EXPECT_EQ(row.start, std::to_string(entries[i].data_start)) << names[i];
        EXPECT_EQ(row.length, std::to_string(entries[i].length)) << names[i];
        EXPECT_EQ(row.content, contents[i]) << names[i];
    }
}

TEST(ResList, DemoDataReadsCleanly) {
    const auto run = run_res({"list"}, demo_folder());
    ASSERT_EQ(run.status, 0) << run.err;
    auto archive = ResourceArchive::open(VH_DEMO_ARCHIVE);
    const auto entries = archive->entries().value();
    std::size_t content_column = 0;
    const auto rows = rows_of(run.out, content_column);
    ASSERT_EQ(rows.size(), entries.size() + 1);
    std::size_t models = 0, missions = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(rows[i + 1].name, entries[i].name);
        EXPECT_EQ(rows[i + 1].content.find("error"), std::string::npos) << rows[i + 1].content;
        // starts_with() gives a bool, which adds 1 for a match and 0 otherwise.
        models += rows[i + 1].content.starts_with("3DO1 model, ");
        missions += rows[i + 1].content.starts_with("mission, ");
    }
    EXPECT_EQ(models, 12u);
    // The reader counts the missions on its own, so the listing is checked against a second
    // source.
    EXPECT_EQ(missions, archive->mission_names()->size());
    // The terrain layers are LZP1 images despite their names.
    for (const Row& row : rows) {
        if (row.name == "C1M3_C.PCX" || row.name == "C1M3_D.PCX") {
            EXPECT_TRUE(row.content.starts_with("LZP1 image, ")) << row.name;
        }
    }
}

TEST(ResList, AnArchiveThatCannotBeOpenedIsAnError) {
    TempDir dir;
    // The identifier differs from the expected one in its last letter. With 24 zero bytes the file
    // reaches 36 bytes, where the records would start, so it is not refused for being too short.
    dir.write("RESOURCE.RES", std::string("RESOURCE2xxy") + std::string(24, '\0'));
    const auto run = run_res({"list"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "RESOURCE.RES: expected a RESOURCE2xxx archive\n");
}

// A FIFO as the archive once held the inspector in open() for ever; every
// command that reads the archive refuses it at once. The runs have a time
// limit, so that a return of the hang fails the test instead of stopping
// the test run.
TEST(ResList, AFifoAsTheArchiveIsRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("RESOURCE.RES").c_str(), 0600), 0);
    // No process opens the other end of the FIFO, so a plain blocking open for reading would wait.
    // The three commands stand for listing, extracting and drawing.
    const std::vector<std::string> commands[] = {{"list"}, {"extract", "m01.mis", "-o", "-"}, {"map", "-o", "m.png"}};
    for (const auto& args : commands) {
        const auto run = run_process_within(20'000, res_program(), args, dir.path().string());
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(run.err, "RESOURCE.RES: not a regular file\n") << args[0];
    }
}

}  // namespace
}  // namespace vh::test
