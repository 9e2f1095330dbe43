#include <gtest/gtest.h>

#include "formats/archive_writer.hpp"
#include "formats/lzp1_writer.hpp"
#include "formats/pcx_writer.hpp"
#include "formats/texture_table.hpp"
#include "support/aircraft_fixtures.hpp"
#include "support/largest_allocation.hpp"
#include "support/printers.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

using test::Bytes;

class TextureTableTest : public ::testing::Test {
protected:
    ResourceArchive& open(const ArchiveWriter& w) {
        auto opened = ResourceArchive::open(dir.write("RESOURCE.RES", w.bytes()));
        EXPECT_TRUE(opened) << opened.error().message;
        archive.emplace(std::move(*opened));
        return *archive;
    }

    test::TempDir dir;
    std::optional<ResourceArchive> archive;
};

TEST_F(TextureTableTest, ReadsTheNamedEntryAndPassesErrorsOn) {
    const IndexedImage img = test::image(4, 3, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    ArchiveWriter w;
    w.add("SKIN.PCX", encode_pcx(img));
    w.add("BROKEN.PCX", "not a picture");
    Bytes wide = encode_lzp1(test::image(2, 2, Bytes(4, 0)));
    test::put32(wide, 4, 4097);  // 4097 x 4096: one row too many pixels
    test::put32(wide, 8, 4096);
    w.add("WIDE.PCX", wide);
    TextureTable table(open(w));
    EXPECT_EQ(*table.texture("skin.pcx").value(), img);
    struct Case {
        const char* name;
        const char* message;
    } failures[] = {
        {"BROKEN.PCX", "expected an indexed PCX texture"},
        {"NONE.PCX", "NONE.PCX is missing from the archive"},
        {"WIDE.PCX", "invalid image dimensions"},  // the header is judged before the budget
    };
    for (const Case& c : failures) EXPECT_EQ(table.texture(c.name).error(), LoadError::invalid(c.message)) << c.name;
    // Only the picture that decoded is held.
    EXPECT_EQ(table.decoded_blocks(), 1u);
    EXPECT_EQ(table.decoded_pixels(), 12u);
}

// Many names at once give what they give one by one, in their order, and
// the first name that fails is the failure, whatever follows it.
TEST_F(TextureTableTest, ManyNamesAtOnceAnswerAsOneByOne) {
    const IndexedImage img = test::image(2, 2, Bytes{1, 2, 3, 4});
    ArchiveWriter w;
    w.add("A.PCX", encode_pcx(img));
    w.add_alias("B.PCX", "A.PCX");
    w.add("BROKEN.PCX", "not a picture");
    TextureTable table(open(w));

    const std::vector<std::string_view> good = {"b.pcx", "A.PCX", "a.pcx"};
    const std::vector<SharedTexture> found = table.textures(good).value();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(*found[0], img);
    EXPECT_EQ(&*found[1], &*found[0]);
    EXPECT_EQ(&*found[2], &*found[0]);
    EXPECT_EQ(table.decoded_blocks(), 1u);

    const struct {
        std::vector<std::string_view> names;
        const char* message;
    } failures[] = {
        {{"A.PCX", "NONE.PCX", "BROKEN.PCX"}, "NONE.PCX is missing from the archive"},
        {{"A.PCX", "BROKEN.PCX", "NONE.PCX"}, "expected an indexed PCX texture"},
    };
    for (const auto& c : failures) {
        EXPECT_EQ(table.textures(c.names).error(), LoadError::invalid(c.message)) << c.message;
    }
}

// One stored block is decoded once, whatever names lead to it; blocks
// with equal bytes at different places are different data.
TEST_F(TextureTableTest, EachStoredBlockIsDecodedOnce) {
    const IndexedImage img = test::image(64, 64, Bytes(64 * 64, 7));
    ArchiveWriter w;
    w.add("A.PCX", encode_pcx(img));
    w.add_alias("B.PCX", "A.PCX");
    w.add_alias("C.LZP", "A.PCX");
    w.add("COPY.PCX", encode_pcx(img));
    TextureTable table(open(w));

    const SharedTexture a = table.texture("A.PCX").value();
    test::LargestAllocation allocation;
    for (const char* name : {"b.pcx", "C.LZP", "A.PCX", "a.pcx"}) {
        const SharedTexture same = table.texture(name).value();
        EXPECT_EQ(&*same, &*a) << name;
    }
    EXPECT_LT(allocation.bytes(), 64u * 64u) << "a shared block was decoded again";
    EXPECT_EQ(table.decoded_blocks(), 1u);

    const SharedTexture copy = table.texture("COPY.PCX").value();
    EXPECT_NE(&*copy, &*a);
    EXPECT_EQ(*copy, *a);
    EXPECT_EQ(table.decoded_pixels(), 2u * 64u * 64u);
}

// The budget counts each block's stated pixels before it is decoded: the
// texture that would pass it is refused by name, without taking its memory,
// and a refused texture leaves the table as it was.
TEST_F(TextureTableTest, TexturesPastTheBudgetAreRefusedByName) {
    ArchiveWriter w;
    w.add("A.PCX", encode_pcx(test::image(100, 10, Bytes(1000, 1))));
    w.add("B.PCX", encode_pcx(test::image(50, 10, Bytes(500, 2))));
    w.add_alias("B_TOO.PCX", "B.PCX");
    w.add("BIG.LZP", encode_lzp1(test::image(2048, 2048, Bytes(2048 * 2048, 3))));
    ResourceArchive& a = open(w);

    TextureTable table(a, 1500);
    EXPECT_TRUE(table.texture("A.PCX"));
    EXPECT_TRUE(table.texture("B.PCX"));  // exactly the budget
    EXPECT_TRUE(table.texture("B_TOO.PCX"));  // the same block costs nothing more
    {
        test::LargestAllocation allocation;
        EXPECT_EQ(table.texture("BIG.LZP").error(),
                  LoadError::invalid("BIG.LZP: decoded textures would exceed 1500 bytes"));
        EXPECT_LT(allocation.bytes(), 1u << 20) << "the refused texture was decoded";
    }
    EXPECT_EQ(table.decoded_pixels(), 1500u);

    // The name is shown as the material gives it.
    EXPECT_EQ(TextureTable(a, 1u << 20).texture("big.lzp").error(),
              LoadError::invalid("big.lzp: decoded textures would exceed 1 MiB"));
}

}  // namespace
}  // namespace vh
