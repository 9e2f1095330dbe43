// varnholt3-mvp --record: the self-test's flight written as a record,
// without changing what the program prints.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/flight_recorder.hpp"
#include "core/digest.hpp"
#include "desktop/record_file.hpp"
#include "desktop/window_loop.hpp"
#include "support/flight_fixture.hpp"
#include "formats/archive_writer.hpp"
#include "support/scripted_window.hpp"
#include "support/file_size_limit.hpp"
#include "support/flight_archive.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "training/flight_record.hpp"
#include "training/training.hpp"
#include "training/training_flight.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;

std::string record_file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The self-test's report without the drawing time, which varies.
std::string without_timing(const std::string& out) { return out.substr(0, out.rfind("; ")); }

class RecordProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ArchiveWriter writer;
        test::FlightArchive{}.add_to(writer);
        dir.write("RESOURCE.RES", writer.bytes());
    }
    test::ProcessResult run(const std::vector<std::string>& args) {
        return test::run_process(test::program_path(), args, dir.path().string());
    }
    test::TempDir dir;
};

TEST_F(RecordProgram, TheSelfTestsFlightIsRecordedStepByStep) {
    const auto plain = run({"--smoke"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto recorded = run({"--smoke", "--record", "t.csv"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(recorded.err, "");
    EXPECT_EQ(without_timing(recorded.out), without_timing(plain.out));

    const std::string text = record_file_text(dir.file("t.csv"));
    ASSERT_TRUE(text.starts_with(std::string(kFlightRecordHeader) + "\n"));
    const auto rows = parse_flight_record(text);
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_FALSE(rows->empty());

    const auto flight = load_training_flight(dir.file("RESOURCE.RES"), std::nullopt);
    ASSERT_TRUE(flight) << flight.error();
    const auto& waypoints = flight->training.positions();
    const std::uint64_t total = flight->training.objective_total();
    // Every row says what the flight was flown on.
    const FlightRecordOrigin origin{.route = flight->route_digest, .terrain = flight->terrain.digest()};
    for (const FlightRecordRow& row : *rows) ASSERT_EQ(row.origin, origin);

    std::uint64_t confirmed = 0;
    std::size_t completed_rows = 0;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const FlightRecordRow& row = (*rows)[i];
        // One row per step of the self-test's flight, a sixtieth of a second each.
        EXPECT_NEAR(row.time, static_cast<double>(i + 1) / 60.0, 0.0006) << i;
        EXPECT_FALSE(row.restart);
        for (const std::uint64_t n : row.confirmed) {
            EXPECT_EQ(n, ++confirmed);
            // The landing counts as the objective after the last waypoint.
            const WorldPoint& p = waypoints[std::min<std::size_t>(n, waypoints.size()) - 1];
            EXPECT_LE(std::hypot(row.x - p.x, row.z - p.z), kConfirmationRadius + 0.001f) << n;
        }
        EXPECT_EQ(row.objective, confirmed) << i;
        completed_rows += row.completed;
    }
    EXPECT_EQ(confirmed, total);
    EXPECT_EQ(completed_rows, 1u);
    EXPECT_TRUE(rows->back().completed);
    // Nothing but the archive and the record is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST_F(RecordProgram, APathThatCannotBeWrittenFailsAtStartUp) {
    dir.write("old.csv", "an older record\n");
    dir.write("victim.csv", "precious\n");
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink("victim.csv", dir.path() / "link.csv");
    fs::create_symlink("nowhere.csv", dir.path() / "dangling.csv");
    ASSERT_EQ(::mkfifo(dir.file("pipe.csv").c_str(), 0600), 0);
    // A device node of the test's own (only where this process may make one).
    const bool device = ::mknod(dir.file("device.csv").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--smoke", "--record", "no/such/t.csv"}, "Erro ao gravar no/such/t.csv: No such file or directory"},
        {{"--smoke", "--record", "old.csv/t.csv"}, "Erro ao gravar old.csv/t.csv: Not a directory"},
        {{"--smoke", "--record", "folder"}, "Erro ao gravar folder: is a folder"},
        {{"--smoke", "--record", "RESOURCE.RES", "--force"},
         "Erro ao gravar RESOURCE.RES: is a file being read, never written"},
        {{"--smoke", "--record", "old.csv"}, "Erro ao gravar old.csv: already exists (add --force to replace it)"},
        {{"--smoke", "--force", "--record", "link.csv"},
         "Erro ao gravar link.csv: is a symbolic link, never followed or replaced"},
        {{"--smoke", "--record", "dangling.csv"},
         "Erro ao gravar dangling.csv: is a symbolic link, never followed or replaced"},
        {{"--smoke", "--force", "--record", "pipe.csv"}, "Erro ao gravar pipe.csv: is a pipe, not a regular file"},
        {{"--smoke", "--record", "-"},
         "Erro ao gravar -: the record is written to a file, not to standard output (./- names a file called -)"},
        {{"--record", "x\x1b.csv", "--training", "old.csv", "--record", "old.csv"},
         "old.csv: line 1: expected point, dx, dz"},
        {{"--smoke", "--record"}, "Informe o arquivo apos --record"},
        // Without a display the window cannot open; the record is no excuse.
        {{"--record", "folder"}, "Erro ao gravar folder: is a folder"},
        {{"--force", "--record", "link.csv"}, "Erro ao gravar link.csv: is a symbolic link, never followed or replaced"},
    };
    const auto names_before = names_in(dir.path());
    for (const auto& c : cases) {
        const auto r = test::run_process(test::program_path(), c.args, dir.path().string(),
                                         {"XDG_CONFIG_HOME=" + dir.file("config"), "HOME=" + dir.path().string()},
                                         {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        EXPECT_EQ(r.status, 1) << c.error;
        EXPECT_EQ(r.out, "") << c.error;
        EXPECT_EQ(r.err, c.error + "\n");
    }
    if (device) {
        const auto r = run({"--smoke", "--force", "--record", "device.csv"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Erro ao gravar device.csv: is a device, not a regular file\n");
    }
    EXPECT_EQ(record_file_text(dir.file("old.csv")), "an older record\n");
    EXPECT_EQ(record_file_text(dir.file("victim.csv")), "precious\n");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
    EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe.csv"));
    EXPECT_EQ(names_in(dir.path()), names_before);
}

// An existing record is replaced only when the player asks with --force,
// and it keeps who may read it.
TEST_F(RecordProgram, AnExistingRecordIsReplacedOnlyWithForce) {
    dir.write("old.csv", "an older record\n");
    ASSERT_EQ(::chmod(dir.file("old.csv").c_str(), 0600), 0);
    const auto kept = run({"--smoke", "--record", "old.csv"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(record_file_text(dir.file("old.csv")), "an older record\n");

    const auto replaced = run({"--smoke", "--record", "old.csv", "--force"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.err, "");
    const auto rows = read_flight_record(dir.file("old.csv"));
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_TRUE(rows->back().completed);
    EXPECT_EQ(fs::status(dir.path() / "old.csv").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"RESOURCE.RES", "old.csv"}));
}

// A full disk during the flight: the rows written before it stay under the
// record's name, whole, and the run ends with the failure. Here the disk is
// "full" at 4 KiB (a file size limit the program inherits): the header and
// the first second of rows fit, the next second does not.
TEST_F(RecordProgram, AFullDiskKeepsTheRowsWrittenBeforeIt) {
    const auto whole = run({"--smoke", "--record", "whole.csv"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    test::ProcessResult full;
    {
        // Room for the header and a second of rows, not for the whole flight.
        const test::FileSizeLimit limit(8192);
        full = run({"--smoke", "--record", "t.csv"});
    }
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Erro ao gravar t.csv: " + std::string(std::strerror(EFBIG)) + "\n");
    // The self-test itself went on as always.
    EXPECT_EQ(without_timing(full.out), without_timing(whole.out));

    const std::string text = record_file_text(dir.file("t.csv"));
    EXPECT_LE(text.size(), 8192u);
    EXPECT_TRUE(record_file_text(dir.file("whole.csv")).starts_with(text));
    const auto rows = parse_flight_record(text);
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_GT(rows->size(), 1u);
    EXPECT_GE(rows->back().time, 1.0f);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"RESOURCE.RES", "t.csv", "whole.csv"}));
}

// --replay reads the record before the window opens: one that is not a
// record, holds no flight or was flown on another route or terrain is
// refused; one of the eight columns of old says nothing of where it was
// flown and is taken (the window then fails to open: there is no display).
TEST_F(RecordProgram, AReplayIsCheckedBeforeTheWindowOpens) {
    ASSERT_EQ(run({"--smoke", "--record", "t.csv"}).status, 0);
    const auto rows = parse_flight_record(record_file_text(dir.file("t.csv")));
    ASSERT_TRUE(rows) << rows.error();
    const auto flight = load_training_flight(dir.file("RESOURCE.RES"), std::nullopt);
    ASSERT_TRUE(flight) << flight.error();
    const std::string other = "point, 0, 45\n; trigger data begins\nif\nreached, 1\nthen\nadvance, 1\n<\n; trigger data ends\n";
    dir.write("other.route", other);
    std::string old(kFlightRecordHeaderWithoutOrigin);
    old += "\n0.017,1.000,2.000,3.000,0.000,0.000,0,\n";
    dir.write("old.csv", old);
    dir.write("empty.csv", std::string(kFlightRecordHeader) + "\n");
    dir.write("notes.txt", "my flight\n");
    const auto hex = [](std::uint64_t v) {
        std::string text(16, '0');
        for (int i = 0; i < 16; ++i) text[static_cast<std::size_t>(15 - i)] = "0123456789abcdef"[(v >> (4 * i)) & 0xF];
        return text;
    };
    const std::string other_digest =
        hex(Digest().add(std::string_view(other)).value());
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--replay", "t.csv", "--training", "other.route"},
         "t.csv: flown on another route (recorded " + hex(flight->route_digest) + ", given " + other_digest + ")\n"},
        {{"--replay", "notes.txt"}, "notes.txt: line 1: not a flight record header\n"},
        {{"--replay", "empty.csv"}, "empty.csv: holds no flight\n"},
        {{"--replay", "gone.csv"}, "gone.csv: No such file or directory\n"},
        {{"--replay", "old.csv"}, "Erro ao abrir a janela: Failed to create window\n"},
        {{"--replay", "t.csv"}, "Erro ao abrir a janela: Failed to create window\n"},
    };
    for (const auto& c : cases) {
        const auto r = test::run_process(test::program_path(), c.args, dir.path().string(),
                                         {"XDG_CONFIG_HOME=" + dir.file("config"), "HOME=" + dir.path().string()},
                                         {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// However the program ends during the flight (the terminal closed, a kill,
// Ctrl+C, Ctrl+\), the record is under its name and whole up to the last
// second of flight. The demo flies in an unseen window.
class RecordSurvives : public RecordProgram, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(RecordSurvives, TheEndOfTheProgram) {
    const auto [signal_number, status] = GetParam();
    // No core file from SIGQUIT.
    test::BackgroundProcess program(
        "/bin/sh", {"-c", "ulimit -c 0 && exec \"$0\" \"$@\"", test::program_path(), "--demo", "--record", "f.csv"},
        dir.path().string(), dir.file("out"), dir.file("err"),
        {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + dir.file("config"),
         "XDG_DATA_HOME=" + dir.file("data"), "HOME=" + dir.path().string()},
        {"DISPLAY", "WAYLAND_DISPLAY"});
    // Past the demo's briefing and a second of flight: the record has its
    // first row and the next second of rows.
    std::vector<FlightRecordRow> before;
    for (int waited = 0; waited < 60'000 && !program.wait_for(0); waited += 50) {
        if (auto rows = read_flight_record(dir.file("f.csv")); rows && !rows->empty() && rows->back().time >= 1.0f) {
            before = std::move(*rows);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(before.empty()) << record_file_text(dir.file("err"));
    program.signal(signal_number);
    const auto ended = program.wait_for(20'000);
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(*ended, status);

    const auto after = read_flight_record(dir.file("f.csv"));
    ASSERT_TRUE(after) << after.error();
    ASSERT_GE(after->size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ((*after)[i].time, before[i].time) << i;
    // Nothing but the record itself is left beside it.
    for (const std::string& name : names_in(dir.path())) EXPECT_FALSE(name.starts_with(".")) << name;
}

// SIGINT and SIGTERM end the window's loop as a closed window does (the
// status is 0); the others end the program where it stands.
INSTANTIATE_TEST_SUITE_P(Signals, RecordSurvives,
                         ::testing::Values(std::pair{SIGHUP, 128 + SIGHUP}, std::pair{SIGTERM, 0},
                                           std::pair{SIGINT, 0}, std::pair{SIGQUIT, 128 + SIGQUIT},
                                           std::pair{SIGKILL, 128 + SIGKILL}),
                         [](const auto& param_info) { return std::string(sigabbrev_np(param_info.param.first)); });

// The record's file is made by its first row, under its name at once; rows
// follow at least once a second of flight.
TEST(Recorder, MakesTheFileAtTheFirstRowAndWritesAtLeastOnceASecond) {
    test::TempDir dir;
    auto recorder = open_flight_record(dir.file("r.csv"), {}, {});
    ASSERT_TRUE(recorder) << recorder.error();
    EXPECT_TRUE(names_in(dir.path()).empty());
    const auto lines = [&] {
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"r.csv"});
        const std::string text = record_file_text(dir.file("r.csv"));
        return std::count(text.begin(), text.end(), '\n');
    };
    FlightState flight;
    recorder->record(0.0f, flight, 0);
    EXPECT_EQ(lines(), 2);  // the header and the first row
    for (int i = 1; i < 60; ++i) recorder->record(static_cast<float>(i) / 60.0f, flight, 0);
    EXPECT_EQ(lines(), 2);  // not yet a second of flight
    recorder->record(1.0f, flight, 0);
    EXPECT_EQ(lines(), 62);  // the header and every row so far
    for (int i = 61; i < 150; ++i) recorder->record(static_cast<float>(i) / 60.0f, flight, 0);
    EXPECT_EQ(lines(), 122);
    ASSERT_TRUE(recorder->finish());
    EXPECT_EQ(parse_flight_record(record_file_text(dir.file("r.csv"))).value().size(), 150u);
    EXPECT_EQ(recorder->take_failure(), std::nullopt);
}

// The flight of the window, driven by `script`, recording into `recorder`;
// for each frame, whether a note is shown and the flight's altitude.
struct NotedFlight {
    Status flown;
    std::vector<bool> noted;
    std::vector<float> altitudes;
};
NotedFlight fly_noted(const std::vector<test::ScriptedInput>& script, FlightRecorder& recorder) {
    FlightContext context = test::flight_context();
    context.recorder = &recorder;
    NotedFlight result;
    test::ScriptedWindow::Record record;
    test::SteppingClock clock(16'666'667);
    WindowFactory factory = [&](const std::string&, std::uint32_t, std::uint32_t)
        -> TextResult<std::unique_ptr<FrameWindow>> {
        return std::make_unique<test::ScriptedWindow>(
            test::ScriptedWindow::replay(script), record,
            [&](int) {
                // A note's title bar, in the bottom-left quarter of the frame.
                const Framebuffer& fb = context.framebuffer;
                std::size_t title = 0;
                for (std::uint32_t y = fb.height / 2; y < fb.height; ++y)
                    for (std::uint32_t x = 0; x < fb.width / 2; ++x) title += fb.at(x, y) == 0x8CAE73u;
                result.noted.push_back(title > 20);
                result.altitudes.push_back(context.flight.altitude);
            },
            std::nullopt);
    };
    result.flown = run_window(context, factory, clock);
    return result;
}

// A full disk during the flight is shown when it happens; the flight goes
// on, the rows before it stay, and the run ends with the failure.
TEST(RecordWindow, AFullDiskIsNotedWhenItHappens) {
    using test::ScriptedInput;
    std::vector<ScriptedInput> script{{{Key::Enter}, false, std::nullopt, false}};
    script.insert(script.end(), 200, {{Key::Space}, false, std::nullopt, false});
    script.push_back({{}, false, std::nullopt, true});
    test::TempDir dir;
    auto recorder = open_flight_record(dir.file("w.csv"), {}, {});
    ASSERT_TRUE(recorder) << recorder.error();
    NotedFlight flight;
    {
        // Room for the header and the first row, not for the next second.
        const test::FileSizeLimit limit(300);
        flight = fly_noted(script, *recorder);
    }
    ASSERT_TRUE(flight.flown) << flight.flown.error();
    const auto first_note = std::ranges::find(flight.noted, true) - flight.noted.begin();
    // The rows of the first second are written about a second into the flight.
    EXPECT_GE(first_note, 55);
    EXPECT_LE(first_note, 70);
    EXPECT_TRUE(flight.noted.at(static_cast<std::size_t>(first_note) + 100)) << "the note stays two seconds";
    EXPECT_GT(flight.altitudes.back(), flight.altitudes.at(static_cast<std::size_t>(first_note)))
        << "the flight goes on";

    const Status finished = recorder->finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error(), "Erro ao gravar " + dir.file("w.csv") + ": " + std::strerror(EFBIG));
    const auto rows = read_flight_record(dir.file("w.csv"));
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(rows->size(), 1u);
}

// A run that flies nothing (closed on the briefing) makes no record and
// leaves an older one as it was, even with --force.
TEST(RecordWindow, ARunThatFliesNothingWritesNothing) {
    const std::vector<test::ScriptedInput> script(10);
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older record" : "no record");
        test::TempDir dir;
        if (older) dir.write("w.csv", "an older record\n");
        auto recorder = open_flight_record(dir.file("w.csv"), {}, {}, true);
        ASSERT_TRUE(recorder) << recorder.error();
        std::vector<test::ScriptedInput> closed = script;
        closed.push_back({{}, false, std::nullopt, true});
        const NotedFlight flight = fly_noted(closed, *recorder);
        ASSERT_TRUE(flight.flown);
        ASSERT_TRUE(recorder->finish());
        if (older) {
            EXPECT_EQ(record_file_text(dir.file("w.csv")), "an older record\n");
            EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"w.csv"});
        } else {
            EXPECT_TRUE(names_in(dir.path()).empty());
        }
    }
}

// The window's flight: a row for every frame that steps the flight, the
// first row after a restart marked and its clock starting again from 0.
TEST(RecordWindow, EveryFlownFrameIsARowAndARestartIsMarked) {
    using test::ScriptedInput;
    const auto held = [](std::set<Key> keys) { return ScriptedInput{std::move(keys), false, std::nullopt, false}; };
    std::vector<ScriptedInput> script{held({Key::Enter})};
    script.insert(script.end(), 59, held({Key::Space, Key::W}));
    script.push_back(held({Key::R}));
    script.push_back(held({Key::Enter}));
    script.insert(script.end(), 29, held({Key::Space}));
    script.push_back({{}, false, std::nullopt, true});

    // The same flight with and without a recorder, frame by frame.
    const auto fly = [&](FlightRecorder* recorder) {
        FlightContext context = test::flight_context();
        context.recorder = recorder;
        std::vector<FlightState> flights;
        test::ScriptedWindow::Record record;
        test::SteppingClock clock(16'666'667);
        WindowFactory factory = [&](const std::string&, std::uint32_t, std::uint32_t)
            -> TextResult<std::unique_ptr<FrameWindow>> {
            return std::make_unique<test::ScriptedWindow>(test::ScriptedWindow::replay(script), record,
                                                          [&](int) { flights.push_back(context.flight); },
                                                          std::nullopt);
        };
        EXPECT_TRUE(run_window(context, factory, clock));
        return flights;
    };
    test::TempDir dir;
    auto recorder = open_flight_record(dir.file("w.csv"), {}, {});
    ASSERT_TRUE(recorder) << recorder.error();
    const auto recorded = fly(&*recorder);
    ASSERT_TRUE(recorder->finish());
    EXPECT_EQ(recorded, fly(nullptr));

    const auto rows = parse_flight_record(record_file_text(dir.file("w.csv")));
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 90u);
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const std::size_t step = i < 60 ? i : i - 60;
        EXPECT_NEAR((*rows)[i].time, static_cast<double>(step) / 60.0, 0.0006) << i;
        EXPECT_EQ((*rows)[i].restart, i == 60) << i;
    }
    // The row shows the flight after its step.
    EXPECT_NEAR((*rows)[59].altitude, recorded[60].altitude, 0.0005);
    EXPECT_NEAR((*rows)[59].z, recorded[60].z, 0.0005);
    EXPECT_GT((*rows)[59].speed, 0.0f);
    EXPECT_FLOAT_EQ((*rows)[60].speed, 0.0f);
}

}  // namespace
}  // namespace vh
