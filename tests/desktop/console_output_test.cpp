// What the program writes to its console: reports that cannot be written
// are failures, and text from the user or the data is shown safely.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "desktop/command_line.hpp"
#include "formats/archive_writer.hpp"
#include "support/flight_archive.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

// The line after "if" is what --trace-mission takes as a condition: "reached, 1" is found in this
// mission, while the same text with a control byte in it is not.
constexpr const char* kMission = "; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n<\n; Trigger Data ENDS\n";

// Runs the built program in a folder of its own for each test, with an archive already in place,
// so the runs get past opening it and reach the output under test.
class ConsoleOutput : public ::testing::Test {
protected:
    // The second mission has an escape byte in its name, so a name from the archive can reach the
    // console too. The archive must be called RESOURCE.RES, the name the program opens in its
    // working directory.
    void SetUp() override {
        ArchiveWriter writer;
        writer.add("m01.mis", kMission);
        writer.add("m\x1b.mis", kMission);
        test::FlightArchive{}.add_to(writer);
        dir.write("RESOURCE.RES", writer.bytes());
    }
    test::ProcessResult run(const std::vector<std::string>& args,
                            test::StandardOutput output = test::StandardOutput::Captured) {
        return test::run_process_with_output(test::program_path(), args, dir.path().string(), output);
    }
    test::TempDir dir;
};

TEST_F(ConsoleOutput, AReportThatCannotBeWrittenIsAFailure) {
    const std::vector<std::string> modes[] = {
        {"--help"}, {"--check-missions"}, {"--trace-mission", "m01.mis", "reached, 1"}, {"--smoke"},
    };
    // Each of these modes writes a report when all goes well, so each must notice that the report
    // was lost.
    for (const auto& args : modes) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto full = run(args, test::StandardOutput::Full);
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, std::string(kOutputFailed) + "\n");
        // A reader that has gone ends the program by SIGPIPE, silently.
        const auto closed = run(args, test::StandardOutput::ClosedPipe);
        // A death by signal is given as 128 plus the signal number, as shells do; SIGPIPE is 13 on
        // Linux, which makes 141.
        EXPECT_EQ(closed.status, 128 + SIGPIPE);
        EXPECT_EQ(closed.err, "");
    }
}

// Control bytes are shown as \x and two lowercase hex digits, so that an escape sequence in a name
// or a file is not acted on by the terminal. The printable characters after the escape byte, such
// as [2J, stay as they are.
TEST_F(ConsoleOutput, TextFromTheUserOrTheDataIsShownSafely) {
    dir.write("coordinate.route", "point, 1\x1b[2J\x07, 50\n");
    // The length is given because the text holds a zero byte, where a plain C string would end: 11
    // characters, the zero, the 5 and the newline make 14. The literal is split so that the 5 is
    // not read as part of the octal escape.
    dir.write("nul.route", std::string("point, 0, 4\0" "5\n", 14));
    // The mission without markers goes into an archive of its own, so the other cases are not
    // affected by it.
    ArchiveWriter corpus;
    corpus.add("\x1b[2J\x07.mis", "no markers\n");
    test::FlightArchive{}.add_to(corpus);
    test::TempDir other;
    other.write("RESOURCE.RES", corpus.bytes());

    const struct {
        std::vector<std::string> args;
        std::string error;
        bool in_other = false;
    } cases[] = {
        {{"--bo\ngus"}, "Opcao desconhecida: --bo\\x0agus"},
        {{"--\x1b[2J"}, "Opcao desconhecida: --\\x1b[2J"},
        {{"--training", "r\n.route"}, "r\\x0a.route: No such file or directory"},
        {{"--training", "coordinate.route"},
         "coordinate.route: line 1: invalid finite coordinate: 1\\x1b[2J\\x07"},
        {{"--training", "nul.route"}, "nul.route: line 1: invalid finite coordinate: 4\\x005"},
        {{"--trace-mission", "m01.mis", "reached\x07, 1"}, "Condition not found in m01.mis: reached\\x07, 1"},
        {{"--trace-mission", "gone\x1b.mis"}, "gone\\x1b.mis is missing from the archive"},
        // Where the archive's lookup puts U+FFFD for bytes that are not UTF-8, it stays.
        {{"--trace-mission", "gone\xff.mis"}, "gone\xef\xbf\xbd.mis is missing from the archive"},
        // Names arrive lowercased from the archive.
        {{"--check-missions"}, "\\x1b[2j\\x07.mis: missing trigger data begin marker", true},
        // Ordinary text is shown as it always was.
        {{"--training", "missing.route"}, "missing.route: No such file or directory"},
        {{"--smoke", "--bogus"}, "Opcao desconhecida: --bogus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The fixture's run always uses dir, so the program is started directly here to allow the
        // other folder.
        const auto r = test::run_process(test::program_path(), c.args,
                                         (c.in_other ? other.path() : dir.path()).string());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // The error must be the whole of standard error and a single line, even when the argument
        // itself contains a newline.
        EXPECT_EQ(r.err, c.error + "\n");
    }

    // A successful report is escaped in the same way. The name is echoed in the capitals it was
    // typed in, though the archive holds it in lowercase, and no conditions are given, so both
    // ticks show 0 actions.
    const auto trace = run({"--trace-mission", "M\x1b.MIS"});
    EXPECT_EQ(trace.status, 0) << trace.err;
    EXPECT_EQ(trace.out, "M\\x1b.MIS: synthetic predicate inputs, provisional OR-of-conjunctions evaluation\n"
                         "Tick 1: 0 actions\nTick 2 (same inputs): 0 actions\n");
}

}  // namespace
}  // namespace vh
