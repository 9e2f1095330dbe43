// varnholt3-mvp --record: the self-test's flight written as a record,
// without changing what the program prints.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/flight_recorder.hpp"
#include "app/window_loop.hpp"
#include "flight_fixture.hpp"
#include "formats/archive_writer.hpp"
#include "scripted_window.hpp"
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
    fs::create_directory(dir.path() / "folder");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--smoke", "--record", "no/such/t.csv"}, "Erro ao gravar no/such/t.csv: No such file or directory"},
        {{"--smoke", "--record", "folder"}, "Erro ao gravar folder: is a folder"},
        {{"--smoke", "--record", "RESOURCE.RES"}, "Erro ao gravar RESOURCE.RES: is a file being read, never written"},
        {{"--record", "x\x1b.csv", "--training", "old.csv", "--record", "old.csv"},
         "old.csv: line 1: expected point, dx, dz"},
        {{"--smoke", "--record"}, "Informe o arquivo apos --record"},
        // Without a display the window cannot open; the record is no excuse.
        {{"--record", "folder"}, "Erro ao gravar folder: is a folder"},
    };
    for (const auto& c : cases) {
        const auto r = test::run_process(test::program_path(), c.args, dir.path().string(), {},
                                         {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        EXPECT_EQ(r.status, 1) << c.error;
        EXPECT_EQ(r.out, "") << c.error;
        EXPECT_EQ(r.err, c.error + "\n");
    }
    EXPECT_EQ(record_file_text(dir.file("old.csv")), "an older record\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);

    // An existing record is replaced by the new one.
    const auto again = run({"--smoke", "--record", "old.csv"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(record_file_text(dir.file("old.csv")).starts_with(kFlightRecordHeader));
}

// Rows reach the disk while the flight goes on, under a temporary name;
// the record takes its name only at the end.
TEST(Recorder, WritesAtLeastOnceASecondAndNamesTheFileAtTheEnd) {
    test::TempDir dir;
    auto recorder = FlightRecorder::open(dir.file("r.csv"), {});
    ASSERT_TRUE(recorder) << recorder.error();
    const auto temporary_lines = [&] {
        std::vector<fs::path> files(fs::directory_iterator(dir.path()), fs::directory_iterator{});
        EXPECT_EQ(files.size(), 1u);
        EXPECT_TRUE(files.front().filename().string().starts_with(".r.csv.")) << files.front();
        const std::string text = record_file_text(files.front().string());
        return std::count(text.begin(), text.end(), '\n');
    };
    FlightState flight;
    for (int i = 0; i < 60; ++i) recorder->record(static_cast<float>(i) / 60.0f, flight, 0);
    EXPECT_EQ(temporary_lines(), 0);  // not yet a second of flight
    recorder->record(1.0f, flight, 0);
    EXPECT_EQ(temporary_lines(), 62);  // the header and every row so far
    for (int i = 61; i < 150; ++i) recorder->record(static_cast<float>(i) / 60.0f, flight, 0);
    EXPECT_EQ(temporary_lines(), 122);
    EXPECT_FALSE(fs::exists(dir.path() / "r.csv"));
    ASSERT_TRUE(recorder->finish());
    EXPECT_EQ(parse_flight_record(record_file_text(dir.file("r.csv"))).value().size(), 150u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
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
    auto recorder = FlightRecorder::open(dir.file("w.csv"), {});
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
