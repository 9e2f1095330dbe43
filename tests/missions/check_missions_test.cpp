#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mission_fixture.hpp"

namespace vh::test {
namespace {

using CheckMissions = MissionToolTest;

TEST_F(CheckMissions, ReportsCategoriesAndDistinctNames) {
    ArchiveWriter w;
    w.add("C1M3_C.PCX", "not trigger data");
    w.add("MPX.MIS", mission("IF\nreached, 1\nTHEN\nadvance, 1\nIF\nreached, 2\nOR\nlanded\nTHEN\nfinish\n"));
    w.add("m.mis", mission("IF\nadvance\nTHEN\nsay, hello\n"));
    w.add("A.MISS", "not a mission");
    w.add("MP.MIS", mission(""));
    w.add(".mis", mission("IF\nREACHED, 3\nANDN\ntimer\nTHEN\nadvance, 3\n"));
    w.add("MIS", "not a mission");
    w.add("c1.Mis", "; trigger data begins\r\n<\r\n; trigger data ends\r\n");
    write_archive(w);
    // "advance" is both a condition and an action: it counts in both totals.
    expect_output({"--check-missions"},
                  "campaign-named: 3 files, 2 rules, 1 empty blocks\n"
                  "multiplayer: 2 files, 2 rules, 1 empty blocks\n"
                  "Corpus: 4 condition names, 3 action names\n");
}

TEST_F(CheckMissions, PrintsOnlyTheCategoriesPresent) {
    ArchiveWriter w;
    w.add("MP01.MIS", mission("IF\nreached, 1\nTHEN\ngo\nIF\nreached, 2\nTHEN\ngo\nIF\nreached, 3\nTHEN\ngo\n"));
    write_archive(w);
    expect_output({"--4k", "--check-missions"},
                  "multiplayer: 1 files, 3 rules, 0 empty blocks\n"
                  "Corpus: 1 condition names, 1 action names\n");

    ArchiveWriter campaign;
    campaign.add("m01.mis", mission(""));
    write_archive(campaign);
    expect_output({"--check-missions"},
                  "campaign-named: 1 files, 0 rules, 1 empty blocks\n"
                  "Corpus: 0 condition names, 0 action names\n");
}

TEST_F(CheckMissions, FailsBeforePrintingAnything) {
    expect_failure({"--check-missions"}, "No such file or directory");

    ArchiveWriter w;
    w.add("a.mis", mission(""));
    auto bytes = w.bytes();
    bytes[11] = 'y';
    write_archive(bytes);
    expect_failure({"--check-missions"}, "expected a RESOURCE2xxx archive");

    ArchiveWriter duplicates;
    duplicates.add("A.MIS", mission(""));
    duplicates.add("a.mis", mission(""));
    write_archive(duplicates);
    expect_failure({"--check-missions"}, "duplicate mission names in the archive");

    ArchiveWriter none;
    none.add("C1M3_C.PCX", "x");
    none.add("A.MISS", mission(""));
    write_archive(none);
    expect_failure({"--check-missions"}, "No mission files found in archive");

    ArchiveWriter empty;
    write_archive(empty);
    expect_failure({"--check-missions"}, "No mission files found in archive");

    // The last entry's data runs one byte past the end of the file.
    ArchiveWriter cut;
    cut.add("a.mis", mission(""));
    cut.add("b.mis", mission(""));
    bytes = cut.bytes();
    bytes.pop_back();
    write_archive(bytes);
    expect_failure({"--check-missions"}, "invalid archive entry range");

    // The first mission that does not parse ends the check, even the last.
    ArchiveWriter unmarked;
    unmarked.add("Z.MIS", "IF\nreached\nTHEN\ngo\n");
    unmarked.add("a.mis", mission("IF\nreached\nTHEN\ngo\n"));
    write_archive(unmarked);
    expect_failure({"--check-missions"}, "z.mis: missing trigger data begin marker");

    ArchiveWriter bad_line;
    bad_line.add("c.mis", mission("IF\nreached, 1,\nTHEN\ngo\n"));
    bad_line.add("B.MIS", mission("IF x\n"));
    write_archive(bad_line);
    expect_failure({"--check-missions"}, "b.mis: line 3: expected IF or <");
}

// A FIFO as RESOURCE.RES once held the program in open() for ever, waiting
// for a writer; it is refused at once. The runs have a time limit, so that
// a return of the hang fails the test instead of stopping the test run.
TEST_F(CheckMissions, AFifoAsTheArchiveIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(dir.file("RESOURCE.RES").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--check-missions"}, "not a regular file"},
        {{"--trace-mission", "m01.mis"}, "not a regular file"},
        {{"--smoke"}, "RESOURCE.RES: not a regular file"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = run_process_within(20'000, program_path(), c.args, dir.path().string());
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.error + "\n") << c.args[0];
    }
}

}  // namespace
}  // namespace vh::test
