// The inspector's command line, through the built program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/archive_writer.hpp"
#include "res/command_line.hpp"
#include "res_support.hpp"
#include "support/temp_dir.hpp"

namespace vh::test {
namespace {

TEST(ResCommandLine, HelpForTheToolAndEachCommand) {
    TempDir dir;
    const auto tool = run_res({"--help"}, dir.path());
    EXPECT_EQ(tool.status, 0);
    EXPECT_EQ(tool.out, res::kUsageText);
    EXPECT_EQ(tool.err, "");

    // The element type is std::string, not auto, because the expected heading is built with + and
    // two string literals cannot be added.
    for (const std::string command : {"list", "extract", "png", "obj", "frame"}) {
        // Help wins over whatever follows it, and needs no archive.
        const auto run = run_res({command, "--help", "--no-such-option"}, dir.path());
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_TRUE(run.out.starts_with("varnholt3-res " + command + " [ARCHIVE]")) << run.out;
        EXPECT_NE(run.out.find("\nARCHIVE "), std::string::npos) << command;
        EXPECT_EQ(run.err, "") << command;
        // Every command that writes files says how to replace one.
        EXPECT_EQ(run.out.find("\n--force ") != std::string::npos, command != "list") << command;
    }
    const auto frame = run_res({"frame", "--help"}, dir.path());
    for (const char* option : {"--cockpit", "--size", "--at", "--heading", "--altitude", "--yaw", "--pitch",
                               "--rotor", "--route", "--panel", "-o"}) {
        // The line break before and the space after make the option a whole word at the start of a
        // line, so a mention inside a sentence or a longer option name does not count.
        EXPECT_NE(frame.out.find(std::string("\n") + option + " "), std::string::npos) << option;
    }
}

// Every row runs in the same empty folder. Rows that expect a complaint about the arguments
// therefore also show that these are checked before the archive is opened; otherwise the missing
// file would be reported instead.
TEST(ResCommandLine, ErrorsGoToStandardErrorAsOneLine) {
    TempDir dir;
    // Options are read from left to right, so "--bogus" before "--help" is an error, while help
    // that comes first wins. Numeric rows sit just past the limits: 7681 wide, 4321 high, altitude
    // 1.9 and 161. A number must use up its whole text, so "1.5rad" is refused, as are "inf" and
    // "nan". The row with "--" before "-o" gets as far as the missing archive, which shows that
    // "-o" was taken as an entry name there.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "Expected a command: list, extract, png, obj, frame, debrief, map or editor (see --help)"},
        {{"lst"}, "Unknown command: lst"},
        {{"--list"}, "Unknown command: --list"},
        {{"list", "--bogus"}, "Unknown option: --bogus"},
        {{"list", "--bogus", "--help"}, "Unknown option: --bogus"},
        {{"list", "a.res", "b.res"}, "Unexpected argument: b.res"},
        {{"extract"}, "Expected an entry name"},
        {{"extract", "a.res", "x", "y"}, "Unexpected argument: y"},
        {{"extract", "x", "-o"}, "Expected a file name after -o"},
        {{"png", "x", "-o", ""}, "Expected a file name after -o"},
        {{"obj", "-o"}, "Expected a folder name after -o"},
        {{"frame", "--heading"}, "Expected a value after --heading"},
        {{"frame", "--size", "0x10"}, "Invalid --size value: 0x10 (expected WxH, from 1x1 to 7680x4320)"},
        {{"frame", "--size", "7681x10"}, "Invalid --size value: 7681x10 (expected WxH, from 1x1 to 7680x4320)"},
        {{"frame", "--size", "640x4321"}, "Invalid --size value: 640x4321 (expected WxH, from 1x1 to 7680x4320)"},
        {{"frame", "--size", "640*360"}, "Invalid --size value: 640*360 (expected WxH, from 1x1 to 7680x4320)"},
        {{"frame", "--at", "12"}, "Invalid --at value: 12 (expected X,Z)"},
        {{"frame", "--at", "1,inf"}, "Invalid --at value: 1,inf (expected X,Z)"},
        {{"frame", "--heading", "1.5rad"}, "Invalid --heading value: 1.5rad (expected a number)"},
        {{"frame", "--altitude", "1.9"}, "Invalid --altitude value: 1.9 (expected a number from 2 to 160)"},
        {{"frame", "--altitude", "161"}, "Invalid --altitude value: 161 (expected a number from 2 to 160)"},
        {{"frame", "--pitch", "nan"}, "Invalid --pitch value: nan (expected a number from 0.03 to 0.65)"},
        {{"frame", "--panel", "intro"}, "Invalid --panel value: intro (expected briefing or completion)"},
        // Text from the command line is shown, never obeyed by the terminal.
        {{"list", "--\x1b[2J"}, "Unknown option: --\\x1b[2J"},
        // No archive in the folder: the system's reason, after the path.
        {{"list"}, "RESOURCE.RES: No such file or directory"},
        {{"extract", "--", "-o"}, "RESOURCE.RES: No such file or directory"},
        {{"obj"}, "Aircraft: No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto run = run_res(c.args, dir.path());
        EXPECT_EQ(run.status, 1) << c.error;
        EXPECT_EQ(run.out, "") << c.error;
        // The whole error stream is compared, so a second line or a usage text after the message
        // would fail too.
        EXPECT_EQ(run.err, c.error + "\n");
    }
    // Nothing was written on the way.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ResCommandLine, DoubleDashTakesNamesThatLookLikeOptions) {
    TempDir dir;
    ArchiveWriter archive;
    // The entry is named like the output option. Without the double dash, "-o" would be read as
    // that option and a file name would be expected after it.
    archive.add("-o", "dash");
    // The archive gets the default name because the command below names only the entry.
    ASSERT_TRUE(archive.write_file(dir.file("RESOURCE.RES")));
    const auto run = run_res({"extract", "--", "-o"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The command prints the name of the file it wrote. With no output option given, that is the
    // entry's own name in the working folder, which the next check reads back.
    EXPECT_EQ(run.out, "-o\n");
    EXPECT_EQ(read_text(dir.file("-o")), "dash");
}

}  // namespace
}  // namespace vh::test
