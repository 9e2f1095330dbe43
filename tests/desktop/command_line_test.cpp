/*
 * Checks the way from command-line arguments to a run mode, and what running a mode writes and
 * returns. The CommandLine tests call parse_command_line and run inside the test process, with
 * string streams in place of the console. The CommandLineProgram tests start the built program and
 * compare its exit status, standard output and standard error. Expected launches come from small
 * helpers that start at the default options, so a case states only what its arguments change.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "desktop/command_line.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

// Called without arguments, this is what an empty command line must give: 1280 by 720, demo and
// smoke off, chase on and no file named.
LaunchOptions options(std::uint32_t w = 1280, std::uint32_t h = 720, bool demo = false, bool smoke = false,
                      bool chase = true, std::optional<std::string> training = std::nullopt) {
    // The values fill LaunchOptions by position, so a change in the order of its members must be
    // matched here. Swapped neighbours of the same type, such as demo and smoke, would still
    // compile.
    return {w, h, demo, smoke, chase, std::move(training), std::nullopt, false, std::nullopt, std::nullopt};
}

// Either path may be nullopt, which lets one helper serve both the --replay and the --edit-route
// cases.
LaunchOptions instructing(std::optional<std::string> replay, std::optional<std::string> edit) {
    LaunchOptions o = options();
    o.replay_path = std::move(replay);
    o.edit_route_path = std::move(edit);
    return o;
}

// force is separate from the path because --force may stand before or after --record, and may even
// be the file name itself.
LaunchOptions recording(std::string path, bool force) {
    LaunchOptions o = options();
    o.record_path = std::move(path);
    o.force = force;
    return o;
}

// Arguments are taken from left to right, and a later one overrides an earlier: --4k then --1080p
// gives 1920 by 1080, the reverse 3840 by 2160. An option that needs a file name takes the next
// argument whatever it looks like, so --training --help launches with a file called --help.
// Otherwise --help ends the walk, which is why --nonsense after it is no error. --trace-mission
// takes everything after its file name as conditions, --4k included.
TEST(CommandLine, WalksArgumentsIntoModes) {
    struct Case {
        std::vector<std::string> args;
        RunMode mode;
    } cases[] = {
        {{}, mode::Launch{options()}},
        {{"--4k"}, mode::Launch{options(3840, 2160)}},
        {{"--4k", "--1080p"}, mode::Launch{options(1920, 1080)}},
        {{"--1080p", "--4k"}, mode::Launch{options(3840, 2160)}},
        {{"--demo", "--cockpit"}, mode::Launch{options(1280, 720, true, false, false)}},
        {{"--smoke", "--demo"}, mode::Launch{options(1280, 720, true, true)}},
        {{"--cockpit", "--cockpit"}, mode::Launch{options(1280, 720, false, false, false)}},
        {{"--training", "a.route", "--training", "b.route"}, mode::Launch{options(1280, 720, false, false, true, "b.route")}},
        {{"--training", "--help"}, mode::Launch{options(1280, 720, false, false, true, "--help")}},
        {{"--training", ""}, mode::Launch{options(1280, 720, false, false, true, "")}},
        {{"--help"}, mode::Help{}},
        {{"--4k", "--help", "--nonsense"}, mode::Help{}},
        {{"--check-missions"}, mode::CheckMissions{}},
        {{"--4k", "--check-missions"}, mode::CheckMissions{}},
        {{"--trace-mission", "m01.mis"}, mode::TraceMission{"m01.mis", {}}},
        {{"--trace-mission", "m01.mis", "--4k", "reached, 1"}, mode::TraceMission{"m01.mis", {"--4k", "reached, 1"}}},
        {{"--trace-mission", "--help", "--check-missions"}, mode::TraceMission{"--help", {"--check-missions"}}},
        {{"--record", "a.csv", "--record", "b.csv"}, mode::Launch{recording("b.csv", false)}},
        {{"--force", "--record", "--force"}, mode::Launch{recording("--force", true)}},
        {{"--record", "-", "--force"}, mode::Launch{recording("-", true)}},
        {{"--replay", "a.csv", "--replay", "--help"}, mode::Launch{instructing("--help", std::nullopt)}},
        {{"--edit-route", "a.route"}, mode::Launch{instructing(std::nullopt, "a.route")}},
    };
    for (const auto& c : cases) {
        auto r = parse_command_line(c.args);
        // The assertion leaves the test on an error, because reading *r below needs a value to be
        // there.
        ASSERT_TRUE(r) << ::testing::PrintToString(c.args) << ": " << r.error();
        EXPECT_TRUE(*r == c.mode) << ::testing::PrintToString(c.args);
    }
}

// Order decides here too: --nonsense is refused before --help is reached. --check-missions is
// accepted alone or after --4k, but is reported as unknown when --4k follows it. Names must match
// exactly, so another case, a single dash or an attached =x is refused, and so is a file name with
// no option before it.
TEST(CommandLine, Errors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--training"}, "Informe o arquivo apos --training"},
        {{"--4k", "--training"}, "Informe o arquivo apos --training"},
        {{"--trace-mission"}, "Expected a .mis filename after --trace-mission"},
        {{"--nonsense", "--help"}, "Opcao desconhecida: --nonsense"},
        {{"--check-missions", "--4k"}, "Opcao desconhecida: --check-missions"},
        {{"--HELP"}, "Opcao desconhecida: --HELP"},
        {{"-help"}, "Opcao desconhecida: -help"},
        {{"--4K"}, "Opcao desconhecida: --4K"},
        {{"--training=x"}, "Opcao desconhecida: --training=x"},
        {{"--"}, "Opcao desconhecida: --"},
        {{""}, "Opcao desconhecida: "},
        {{"--smoke", "voo.route"}, "Opcao desconhecida: voo.route"},
        {{"--record"}, "Informe o arquivo apos --record"},
        {{"--replay"}, "Informe o arquivo apos --replay"},
        {{"--edit-route"}, "Informe o arquivo apos --edit-route"},
        {{"--Force"}, "Opcao desconhecida: --Force"},
    };
    for (const auto& c : cases) {
        auto r = parse_command_line(c.args);
        ASSERT_FALSE(r) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(CommandLine, HelpPrintsTheUsageText) {
    std::ostringstream out, err;
    EXPECT_EQ(run(mode::Help{}, out, err), 0);
    // The text is spelled out in full instead of being compared with kUsageText, so a change to
    // the usage has to be made here as well.
    EXPECT_EQ(out.str(),
              "varnholt3-mvp [--1080p | --4k] [--demo | --smoke] [--cockpit] [--training <arquivo>]\n"
              "varnholt3-mvp --check-missions\n"
              "varnholt3-mvp --trace-mission <file.mis> ['condition, arg' ...]\n");
    EXPECT_EQ(err.str(), "");
}

TEST(CommandLine, AReportThatCannotBeWrittenFails) {
    std::ostringstream out, err;
    // With badbit set, writes to the stream fail as they would on a full disk. The same call that
    // returns 0 above must then return 1 and give the reason on err.
    out.setstate(std::ios::badbit);
    EXPECT_EQ(run(mode::Help{}, out, err), 1);
    EXPECT_EQ(err.str(), std::string(kOutputFailed) + "\n");
}

// The real program: statuses, streams and texts exactly.
TEST(CommandLineProgram, StatusesAndStreams) {
    test::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        bool usage;
        std::string err;
    } cases[] = {
        {{"--help"}, 0, true, ""},
        {{"--4k", "--help", "--nonsense"}, 0, true, ""},
        {{"--nonsense", "--help"}, 1, false, "Opcao desconhecida: --nonsense\n"},
        {{""}, 1, false, "Opcao desconhecida: \n"},
        {{"--training"}, 1, false, "Informe o arquivo apos --training\n"},
        {{"--trace-mission"}, 1, false, "Expected a .mis filename after --trace-mission\n"},
    };
    // The same outcomes as above, now seen from outside the process: an error gives status 1 and
    // its text, ended by a newline, on standard error.
    for (const auto& c : cases) {
        auto r = test::run_process(test::program_path(), c.args, dir.path().string());
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args);
        // Standard output holds the whole usage text or nothing, so an error that also printed the
        // usage would fail.
        EXPECT_EQ(r.out, c.usage ? std::string(kUsageText) : "") << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.args);
    }
}

// The folder is given neither the archive nor the route. Only the archive is named in the error,
// which shows that it is opened before the route is looked for.
TEST(CommandLineProgram, MissingArchiveIsReportedBeforeAnythingElse) {
    test::TempDir dir;
    auto r = test::run_process(test::program_path(), {"--smoke", "--training", "absent.route"}, dir.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "RESOURCE.RES: No such file or directory\n");
}

}  // namespace
}  // namespace vh
