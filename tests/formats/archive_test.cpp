#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/little_endian.hpp"
#include "formats/archive.hpp"
#include "formats/archive_format.hpp"
#include "formats/archive_writer.hpp"
#include "support/printers.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

void put32(Bytes& b, std::size_t at, std::uint32_t v) { le::store32(b.data() + at, v); }

// Offset of directory record i.
constexpr std::size_t record(std::size_t i) { return 36 + 20 * i; }

class ArchiveTest : public ::testing::Test {
protected:
    std::string write(const Bytes& bytes) { return dir.write("RESOURCE.RES", bytes); }
    LoadResult<ResourceArchive> open_bytes(const Bytes& bytes) { return ResourceArchive::open(write(bytes)); }
    test::TempDir dir;
};

TEST_F(ArchiveTest, ReadsEntriesByNameIgnoringAsciiCase) {
    ArchiveWriter w;
    w.add("C1M3_C.PCX", "colour");
    w.add("empty", "");
    w.add("ABCDEFGHIJKL", "twelve");  // no terminating zero in the directory
    auto archive = open_bytes(w.bytes());
    ASSERT_TRUE(archive) << archive.error().message;

    EXPECT_EQ(archive->read_entry("c1m3_c.pcx").value(), bytes_of("colour"));
    EXPECT_EQ(archive->read_entry("C1M3_C.PCX").value(), bytes_of("colour"));
    EXPECT_EQ(archive->read_entry("empty").value(), Bytes{});
    EXPECT_EQ(archive->read_entry("abcdefghijkl").value(), bytes_of("twelve"));
    // Operations may follow one another in any order on the same archive.
    EXPECT_EQ(archive->read_entry("C1M3_C.PCX").value(), bytes_of("colour"));
}

TEST_F(ArchiveTest, FirstOfTwoEqualNamesWins) {
    ArchiveWriter w;
    w.add("dup.bin", "first");
    w.add("DUP.BIN", "second");
    auto archive = open_bytes(w.bytes());
    EXPECT_EQ(archive->read_entry("dup.bin").value(), bytes_of("first"));
}

TEST_F(ArchiveTest, CaseFoldingIsAsciiOnly) {
    ArchiveWriter w;
    w.add("\xc3\xa9.bin", "e-acute");  // é, valid UTF-8
    auto archive = open_bytes(w.bytes());
    EXPECT_TRUE(archive->read_entry("\xc3\xa9.bin"));
    EXPECT_FALSE(archive->read_entry("\xc3\x89.bin"));  // É is not folded
}

TEST_F(ArchiveTest, MissingNamesAreReportedAsText) {
    ArchiveWriter w;
    w.add("ABCDEFGHIJKL", "x");
    auto archive = open_bytes(w.bytes());
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {"VRBH_BOD.3DO", "VRBH_BOD.3DO is missing from the archive"},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM is missing from the archive"},  // 13 bytes never match
        {"bad\xff", "bad\xef\xbf\xbd is missing from the archive"},
    };
    for (const auto& c : cases) {
        auto r = archive->read_entry(c.name);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), LoadError::invalid(c.message));
    }
}

TEST_F(ArchiveTest, NamesThatAreNotUtf8DecodeAsEmpty) {
    ArchiveWriter w;
    w.add("\xff\xfe.mis", "x");
    auto archive = open_bytes(w.bytes());
    EXPECT_EQ(archive->read_entry("").value(), bytes_of("x"));
    EXPECT_EQ(archive->mission_names().value(), std::vector<std::string>{});
}

// Listing tools see every record: later duplicates, names as stored.
TEST_F(ArchiveTest, EntriesKeepStoredNamesAndReadByRecord) {
    ArchiveWriter w;
    w.add("dup.bin", "first");
    w.add("DUP.BIN", "second");
    w.add("\xff/..\x01", "odd");
    auto archive = open_bytes(w.bytes());
    const auto entries = archive->entries().value();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "DUP.BIN");
    EXPECT_EQ(entries[1].raw_name, "DUP.BIN");
    EXPECT_EQ(entries[2].name, "");
    EXPECT_EQ(entries[2].raw_name, "\xff/..\x01");
    EXPECT_EQ(archive->read_data(entries[0]).value(), bytes_of("first"));
    EXPECT_EQ(archive->read_data(entries[1]).value(), bytes_of("second"));
    EXPECT_EQ(archive->read_data(entries[2]).value(), bytes_of("odd"));
}

TEST_F(ArchiveTest, OpenFailures) {
    const Bytes valid = ArchiveWriter().bytes();  // 36-byte header, no entries
    auto with = [&](auto change) {
        Bytes b = valid;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        LoadError error;
    } cases[] = {
        {"short file", Bytes(35, 0), {LoadErrorKind::UnexpectedEof, "failed to fill whole buffer"}},
        {"short file with magic", bytes_of("RESOURCE2xxx"),
         {LoadErrorKind::UnexpectedEof, "failed to fill whole buffer"}},
        {"lower-case magic", with([](Bytes& b) { std::memcpy(b.data(), "resource2xxx", 12); }),
         LoadError::invalid("expected a RESOURCE2xxx archive")},
        {"one magic byte changed", with([](Bytes& b) { b[11] = 'y'; }),
         LoadError::invalid("expected a RESOURCE2xxx archive")},
        {"record count 0", with([](Bytes& b) { put32(b, 12, 0); }), LoadError::invalid("invalid archive entry count")},
        {"directory past the end", with([](Bytes& b) { put32(b, 12, 2); }),
         LoadError::invalid("archive directory extends beyond the file")},
        {"huge record count", with([](Bytes& b) { put32(b, 12, 0xFFFFFFFF); }),
         LoadError::invalid("archive directory extends beyond the file")},
    };
    for (const auto& c : cases) {
        auto r = open_bytes(c.bytes);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
    }
}

TEST_F(ArchiveTest, OperatingSystemErrorsKeepTheSystemsDescription) {
    auto missing = ResourceArchive::open(dir.file("nothing-here.res"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), (LoadError{LoadErrorKind::Os, std::strerror(ENOENT)}));

    auto folder = ResourceArchive::open(dir.path().string());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), (LoadError{LoadErrorKind::Os, std::strerror(EISDIR)}));
}

// A FIFO is refused by its type before anything is read from it. This one
// already holds a valid header from a writer the test keeps open, so that a
// reader that read it anyway would fail differently instead of waiting.
TEST_F(ArchiveTest, AFifoIsNotARegularFile) {
    const std::string path = dir.file("RESOURCE.RES");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const Bytes header = ArchiveWriter().bytes();
    ASSERT_EQ(::write(writer, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    auto fifo = ResourceArchive::open(path);
    ::close(writer);
    ASSERT_FALSE(fifo);
    EXPECT_EQ(fifo.error(), (LoadError{LoadErrorKind::Os, "not a regular file"}));
}

TEST_F(ArchiveTest, RecordCountOneHasNoEntries) {
    auto archive = open_bytes(ArchiveWriter().bytes());
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->read_entry("C1M3_C.PCX").error().message, "C1M3_C.PCX is missing from the archive");
    EXPECT_EQ(archive->mission_names().value(), std::vector<std::string>{});
}

TEST_F(ArchiveTest, DirectoryMayEndExactlyAtTheEndOfTheFile) {
    Bytes b = ArchiveWriter().bytes();
    b.resize(record(1), 0);
    put32(b, 12, 2);  // one entry whose record ends the file
    auto archive = open_bytes(b);
    ASSERT_TRUE(archive) << archive.error().message;
    EXPECT_EQ(archive->directory_end(), b.size());
}

TEST_F(ArchiveTest, EntryRangeChecks) {
    ArchiveWriter w;
    w.add("a", "abcd");
    const Bytes valid = w.bytes();
    const std::uint32_t offset = static_cast<std::uint32_t>(record(1));  // data block right after the directory
    struct Case {
        const char* what;
        std::uint32_t stored_offset;
        std::uint32_t length;
        std::size_t extra_bytes;
        bool ok;
    } cases[] = {
        {"as written", offset, 4, 0, true},
        {"data starts inside the directory", offset - 21, 4, 0, false},
        {"data starts at the directory end", offset - 20, 4, 0, true},
        {"data ends at the end of the file", offset, 4, 0, true},
        {"data ends one byte past the file", offset, 5, 0, false},
        {"length beyond 32 MiB", offset, 0x2000001, 0x2000001, false},
        {"length of exactly 32 MiB", offset, 0x2000000, 0x2000000 - 4, true},
        {"offset near the 32-bit limit", 0xFFFFFFFF, 4, 0, false},
    };
    for (const auto& c : cases) {
        Bytes b = valid;
        b.resize(b.size() + c.extra_bytes, 0x5A);
        put32(b, record(0) + 12, c.stored_offset);
        put32(b, record(0) + 16, c.length);
        auto archive = open_bytes(b);
        ASSERT_TRUE(archive) << c.what;
        auto r = archive->read_entry("a");
        EXPECT_EQ(r.has_value(), c.ok) << c.what;
        // Reading the entry by its directory record checks the same range.
        EXPECT_EQ(archive->read_data(archive->entries().value().at(0)), r) << c.what;
        if (c.ok) {
            EXPECT_EQ(r->size(), c.length) << c.what;
        } else {
            EXPECT_EQ(r.error(), LoadError::invalid("invalid archive entry range")) << c.what;
        }
        // A failed operation leaves the archive usable.
        EXPECT_EQ(archive->read_entry("b").error().message, "b is missing from the archive");
    }
}

TEST_F(ArchiveTest, NameMaskIsTheSharedConstant) {
    ArchiveWriter w;
    w.add("AB", "x");
    const Bytes b = w.bytes();
    EXPECT_EQ(archive_format::kNameMask, 0x6B2D91F4u);
    EXPECT_EQ(b[record(0) + 0], 'A' ^ 0xF4);
    EXPECT_EQ(b[record(0) + 1], 'B' ^ 0x91);
    EXPECT_EQ(b[record(0) + 2], 0x2D);  // the zero terminator, masked
    EXPECT_EQ(b[record(0) + 7], 0x6B);
}

TEST_F(ArchiveTest, MissionNames) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> listed;
        const char* error;
    } cases[] = {
        {"sorted and lowered", {"B.MIS", "a.mis", "ab.mis", "x.y.Mis", ".mis"}, {".mis", "a.mis", "ab.mis", "b.mis", "x.y.mis"}, nullptr},
        {"not missions", {"A.MISS", "MIS", "A.M", "a.mi", "C1M3_C.PCX"}, {}, nullptr},
        {"duplicates after lowering", {"MISSION1.MIS", "x.mis", "mission1.mis"}, {}, "duplicate mission names in the archive"},
    };
    for (const auto& c : cases) {
        ArchiveWriter w;
        for (const auto& n : c.names) w.add(n, "");
        auto archive = open_bytes(w.bytes());
        auto r = archive->mission_names();
        if (c.error) {
            ASSERT_FALSE(r) << c.what;
            EXPECT_EQ(r.error(), LoadError::invalid(c.error));
        } else {
            ASSERT_TRUE(r) << c.what;
            EXPECT_EQ(*r, c.listed) << c.what;
        }
    }
}

TEST_F(ArchiveTest, TruncatedDirectoryReadFailsWithoutCrashing) {
    ArchiveWriter w;
    w.add("a", "abcd");
    auto archive = open_bytes(w.bytes());
    ASSERT_TRUE(archive);
    // Cut the file after opening: the directory read meets its end.
    ASSERT_EQ(::truncate(dir.file("RESOURCE.RES").c_str(), 40), 0);
    auto r = archive->read_entry("a");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (LoadError{LoadErrorKind::UnexpectedEof, "failed to fill whole buffer"}));
}

// The directory is read in blocks of 3,276 records: lookups find entries on
// either side of each block's edge, the first of two equal names wins when
// they lie in different blocks, and a name missing from a long directory
// is still reported as missing.
TEST_F(ArchiveTest, LookupsAcrossDirectoryBlocks) {
    constexpr std::size_t kBlock = 65536 / 20;
    ArchiveWriter w;
    const auto name = [](std::size_t i) { return "E" + std::to_string(i); };
    for (std::size_t i = 0; i < 2 * kBlock + 10; ++i) w.add(name(i), name(i) + ".data");
    w.add("E5", "a later duplicate");             // in the third block
    w.add("TWICE.MIS", "first");
    w.add("twice.mis", "second");
    auto archive = open_bytes(w.bytes());
    ASSERT_TRUE(archive);
    for (std::size_t i : {std::size_t{0}, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock - 1, 2 * kBlock, 2 * kBlock + 9}) {
        EXPECT_EQ(archive->read_entry(name(i)).value(), bytes_of(name(i) + ".data")) << i;
    }
    EXPECT_EQ(archive->read_entry("e5").value(), bytes_of("E5.data"));
    EXPECT_EQ(archive->read_entry("twice.MIS").value(), bytes_of("first"));
    const auto found = archive->find("E3277").value();
    EXPECT_EQ(found.name, "E3277");
    EXPECT_EQ(found.length, 10u);
    EXPECT_EQ(archive->read_entry("E6562").error(), LoadError::invalid("E6562 is missing from the archive"));
    EXPECT_EQ(archive->mission_names().error(), LoadError::invalid("duplicate mission names in the archive"));
}

// One walk for many names answers each name as its own lookup would: the
// first of equal names, ASCII folding only, a stored name that is not UTF-8
// answering only the empty name, names of 13 bytes never, names asked
// twice or in two spellings alike, and names on either side of a block's
// edge.
TEST_F(ArchiveTest, FindEachAnswersAsOneLookupPerName) {
    constexpr std::size_t kBlock = 65536 / 20;
    ArchiveWriter w;
    w.add("dup.bin", "first");
    w.add("\xc3\xa9.bin", "e-acute");
    w.add("\xff\xfe.mis", "not UTF-8");
    w.add("ABCDEFGHIJKL", "twelve");
    for (std::size_t i = 0; i < kBlock + 5; ++i) w.add("E" + std::to_string(i), "");
    w.add("DUP.BIN", "second");
    w.add("", "empty name");
    w.add("C1M3_C.PCX", "colour");
    auto archive = open_bytes(w.bytes());
    ASSERT_TRUE(archive);
    const std::vector<std::string_view> names = {
        "c1m3_c.pcx", "DUP.bin", "\xc3\xa9.bin", "\xc3\x89.bin", "", "abcdefghijkl", "ABCDEFGHIJKLM",
        "bad\xff",    "missing", "E3275",        "e3276",         "E0", "C1M3_C.PCX",   "dup.bin",
        "\xff\xfe.mis"};
    const auto answers = archive->find_each(names).value();
    ASSERT_EQ(answers.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto one = archive->find(names[i]);
        ASSERT_EQ(answers[i].has_value(), one.has_value()) << i;
        if (one) {
            EXPECT_EQ(answers[i]->raw_name, one->raw_name) << i;
            EXPECT_EQ(answers[i]->data_start, one->data_start) << i;
            EXPECT_EQ(answers[i]->length, one->length) << i;
        } else {
            EXPECT_EQ(answers[i].error(), one.error()) << i;
        }
    }
    // The cases above find what they should, not only the same as find.
    EXPECT_EQ(archive->read_data(*answers[1]).value(), bytes_of("first"));
    EXPECT_EQ(archive->read_data(*answers[4]).value(), bytes_of("not UTF-8"));
    EXPECT_EQ(answers[3].error(), LoadError::invalid("\xc3\x89.bin is missing from the archive"));
    EXPECT_FALSE(answers[6]);
    EXPECT_EQ(archive->find_each({}).value().size(), 0u);
}

// The mission listing says where each mission lies: exactly what a lookup
// of its name reads.
TEST_F(ArchiveTest, MissionsAreListedWithWhereTheyLie) {
    ArchiveWriter w;
    w.add("B.MIS", "b");
    w.add("x.mis.txt", "not a mission");
    w.add("a.mis", "a");
    w.add("AB.Mis", "ab");
    auto archive = open_bytes(w.bytes());
    const auto missions = archive->missions().value();
    ASSERT_EQ(missions.size(), 3u);
    const char* expected[][2] = {{"a.mis", "a"}, {"ab.mis", "ab"}, {"b.mis", "b"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(missions[i].name, expected[i][0]);
        EXPECT_EQ(archive->read_data(missions[i]).value(), bytes_of(expected[i][1]));
        EXPECT_EQ(archive->read_data(missions[i]), archive->read_entry(missions[i].name));
    }

    ArchiveWriter twice;
    twice.add("A.MIS", "");
    twice.add("a.mis", "");
    EXPECT_EQ(open_bytes(twice.bytes())->missions().error(),
              LoadError::invalid("duplicate mission names in the archive"));
}

// A visitor may read entries and look names up while the walk goes on:
// the walk still meets every entry once, in file order.
TEST_F(ArchiveTest, VisitorsMayReadAndLookUpDuringTheWalk) {
    constexpr std::size_t kEntries = 7000;
    ArchiveWriter w;
    for (std::size_t i = 0; i < kEntries; ++i) w.add("N" + std::to_string(i), std::to_string(i * 7));
    auto archive = open_bytes(w.bytes());
    ASSERT_TRUE(archive);
    std::size_t seen = 0;
    auto walked = archive->visit_entries([&](const ArchiveEntry& e) {
        EXPECT_EQ(e.name, "N" + std::to_string(seen));
        EXPECT_EQ(archive->read_data(e).value(), bytes_of(std::to_string(seen * 7)));
        if (seen % 1000 == 0) {
            EXPECT_EQ(archive->read_entry("N6999").value(), bytes_of(std::to_string(6999 * 7)));
        }
        ++seen;
        return false;
    });
    ASSERT_TRUE(walked);
    EXPECT_EQ(seen, kEntries);
    // A visitor that answers true ends the walk there.
    std::size_t visited = 0;
    ASSERT_TRUE(archive->visit_entries([&](const ArchiveEntry&) { return ++visited == 4000; }));
    EXPECT_EQ(visited, 4000u);
}

// The writer can point two directory entries at one stored block, as a
// hostile archive may; find shows where an entry's data lies.
TEST_F(ArchiveTest, WriterAliasesNameOneBlockTwice) {
    ArchiveWriter w;
    w.add("A", "shared");
    w.add("B", "own");
    w.add_alias("C", "A");
    auto archive = open_bytes(w.bytes());
    ASSERT_TRUE(archive);
    const ArchiveEntry a = archive->find("A").value(), c = archive->find("c").value();
    EXPECT_EQ(c.data_start, a.data_start);
    EXPECT_EQ(c.length, a.length);
    EXPECT_EQ(archive->read_entry("C").value(), bytes_of("shared"));
    EXPECT_EQ(archive->read_entry("B").value(), bytes_of("own"));
}

}  // namespace
}  // namespace vh
