#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "app/flight_session.hpp"
#include "core/digest.hpp"
#include "desktop/course_files.hpp"
#include "desktop/prepare_flight.hpp"
#include "desktop/settings_file.hpp"
#include "desktop/user_files.hpp"
#include "render/aid_panels.hpp"
#include "render/ghost.hpp"
#include "render/heading_cue.hpp"
#include "render/overlay.hpp"
#include "support/flight_archive.hpp"
#include "support/flight_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/scripted_window.hpp"
#include "support/temp_dir.hpp"
#include "training/best_run.hpp"
#include "training/builtin_route.hpp"

namespace vh::training_aids_test {
namespace {

namespace fs = std::filesystem;
using test::ScriptedInput;
using test::ScriptedWindow;

constexpr std::int64_t kStart = 1'000'000'000;
constexpr std::int64_t kFrameNs = 16'666'667;

// Best runs kept in memory, as a browser keeps them in its storage.
class MemoryFiles final : public PlayerFiles {
public:
    std::map<std::string, std::string> bests;
    int writes = 0;

    TextResult<std::string> save_screenshot(std::span<const std::uint8_t>) override {
        return std::unexpected("not here");
    }
    bool keeps_best_runs() const override { return true; }
    TextResult<std::optional<std::string>> read_best_run(std::string_view name) override {
        const auto found = bests.find(std::string(name));
        if (found == bests.end()) return std::nullopt;
        return found->second;
    }
    Status write_best_run(std::string_view name, std::string_view text) override {
        bests[std::string(name)] = text;
        ++writes;
        return {};
    }
};

ScriptedInput keys(std::set<Key> held) { return {std::move(held), false, std::nullopt, false}; }

// A player at the keyboard: presses `first` on the briefing, starts the
// flight, and flies each attempt with the keys the autopilot would press,
// after holding nothing for the attempt's delay (in frames); at the
// completion Enter goes back to the briefing for the next attempt, and after
// the last the window is closed.
class KeyPilot {
public:
    KeyPilot(const FlightContext& context, std::vector<int> delays, std::set<Key> first = {})
        : context_(context), delays_(std::move(delays)), first_(std::move(first)) {}

    ScriptedInput operator()(int) {
        const FlightState& f = context_.flight;
        switch (phase_) {
        case Phase::Keys:
            phase_ = Phase::Release;
            return keys(first_);
        case Phase::Release:
            phase_ = Phase::Enter;
            return {};
        case Phase::Enter:
            phase_ = Phase::Flying;
            flying_ = -1;  // the frame that reads Enter starts the flight
            return keys({Key::Enter});
        case Phase::Flying: {
            if (f.completed) {
                ++attempt_;
                phase_ = attempt_ == delays_.size() ? Phase::Close : Phase::Back;
                return {};
            }
            const int delay = delays_[attempt_];
            if (++flying_ < delay) return {};
            const FlightInput in =
                autopilot(f, context_.training.landing_leg(), static_cast<float>(flying_ - delay) / kFramesPerSecond);
            std::set<Key> held;
            if (in.forward) held.insert(Key::W);
            if (in.brake) held.insert(Key::S);
            if (in.turn_left) held.insert(Key::A);
            if (in.turn_right) held.insert(Key::D);
            if (in.climb) held.insert(Key::Space);
            if (in.descend) held.insert(Key::LeftShift);
            return keys(held);
        }
        case Phase::Back:
            // Enter on the completion screen: the briefing again.
            phase_ = Phase::Release;
            return keys({Key::Enter});
        case Phase::Close:
            break;
        }
        return {{}, false, std::nullopt, true};
    }

    std::size_t attempt() const { return attempt_; }

private:
    enum class Phase { Keys, Release, Enter, Flying, Back, Close };
    const FlightContext& context_;
    std::vector<int> delays_;
    std::set<Key> first_;
    Phase phase_ = Phase::Keys;
    std::size_t attempt_ = 0;
    int flying_ = 0;
};

// A session run to its end by the pilot; `watch` sees the session after
// every frame.
struct SessionRun {
    ScriptedWindow::Record record;
    int frames = 0;
};
SessionRun fly(FlightContext& context, KeyPilot& pilot, const PlayerSetup& setup, PlayerFiles* files,
        const std::function<void(const FlightSession&, int)>& watch = {}) {
    SessionRun run;
    const FlightSession* session = nullptr;
    ScriptedWindow window([&](int n) { return pilot(n); }, run.record,
                          [&](int n) {
                              if (watch && session) watch(*session, n);
                          },
                          std::nullopt);
    test::SteppingClock stopwatch(1);
    FlightSession s(context, window, setup, files, stopwatch, kStart);
    session = &s;
    for (int n = 1; s.running() && n < 20000; ++n) {
        EXPECT_TRUE(s.frame(kStart + n * kFrameNs));
        run.frames = n;
    }
    return run;
}

std::string text_of(const PanelLine& line) {
    std::string s;
    for (const TextRun& r : line) s += r.text;
    return s;
}

// Whether the frame shows the note: drawn again over it, it changes nothing.
bool shows_note(const Framebuffer& frame, std::uint32_t text_scale, std::span<const PanelLine> lines) {
    Framebuffer again = frame;
    const HeadingCueLayout cue = HeadingCueLayout::of(frame.width, frame.height, text_scale);
    draw_note_above(again, text_scale, lines, cue.top - frame.height / 180);
    return again.pixels == frame.pixels;
}

TEST(TrainingAidsSession, TheSecondFlightsConfirmationsCarryTheDifferenceToTheFirst) {
    FlightContext context = test::flight_context();
    MemoryFiles files;
    PlayerSetup setup;
    // The player turns the confirmations on at the briefing, then flies the
    // route twice: the second time a second later off the ground.
    KeyPilot pilot(context, {0, 60}, {Key::C});
    std::vector<std::vector<std::string>> notes(2);
    std::vector<std::string> results;
    bool note_drawn = true;
    std::size_t legs = 0;
    fly(context, pilot, setup, &files, [&](const FlightSession& session, int) {
        const auto note = session.aids().confirmation();
        // Each new leg confirmed, in each attempt.
        const std::size_t now = session.aids().log().legs().size();
        const bool confirmed = now > legs;
        legs = now;
        if (confirmed && pilot.attempt() < 2) {
            std::string text = text_of(note[0]) + " | " + text_of(note[1]);
            auto& seen = notes[pilot.attempt()];
            {
                seen.push_back(text);
                // On screen while flying; the completion's results say it all.
                if (!context.flight.completed)
                    note_drawn = note_drawn && shows_note(context.framebuffer, context.text_scale, note);
                if (pilot.attempt() == 1 && note[1].size() == 3) {
                    EXPECT_EQ(note[1][2].colour, seen.size() == 1 ? kLossColour : kTextColour);
                }
            }
        }
        // The results of the last completed flight.
        if (context.flight.completed) {
            results.clear();
            for (const PanelLine& line : session.aids().results()) results.push_back(text_of(line));
        }
    });
    EXPECT_TRUE(note_drawn) << "every note on screen";

    ASSERT_EQ(notes[0].size(), 4u);
    ASSERT_EQ(notes[1].size(), 4u);
    // The first flight has nothing to compare with.
    EXPECT_TRUE(notes[0][0].starts_with("PONTO 1 CONFIRMADO | ")) << notes[0][0];
    EXPECT_EQ(notes[0][0].find(" S  "), std::string::npos) << notes[0][0];
    EXPECT_TRUE(notes[0][3].starts_with("POUSO CONFIRMADO | ")) << notes[0][3];
    // The second: a second lost on the first leg, none on the others.
    EXPECT_TRUE(notes[1][0].starts_with("PONTO 1 CONFIRMADO | ")) << notes[1][0];
    EXPECT_TRUE(notes[1][0].ends_with("  +1.0 S")) << notes[1][0];
    EXPECT_TRUE(notes[1][1].starts_with("PONTO 2 CONFIRMADO | ") && notes[1][1].ends_with("  +0.0 S")) << notes[1][1];
    EXPECT_TRUE(notes[1][2].ends_with("  +0.0 S")) << notes[1][2];
    EXPECT_TRUE(notes[1][3].starts_with("POUSO CONFIRMADO | ") && notes[1][3].ends_with("  +0.0 S")) << notes[1][3];

    // The first flight was kept as the best; the second, slower, was not.
    EXPECT_EQ(files.writes, 1);
    ASSERT_EQ(files.bests.size(), 1u);
    const BestRun best = parse_best_run(files.bests.begin()->second).value();
    EXPECT_EQ(files.bests.begin()->first, best_run_name(context.route_digest, context.terrain.digest()));
    EXPECT_EQ(best.legs.size(), 4u);
    ASSERT_GE(results.size(), 2u);
    EXPECT_TRUE(results[1].ends_with(" +1.0 S")) << results[1];
    EXPECT_NE(results[1].find("RECORDE " + seconds_text(best.total)), std::string::npos) << results[1];
}

// What a program start reads from the environment, as launch does: the
// settings file and the player's files in the XDG folders.
struct ProgramStart {
    fs::path settings = settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")).value();
    PlayerSetup setup;
    DesktopFiles files = DesktopFiles::from_environment(true);
    FlightContext context;

    // A small frame: the flights are drawn quickly.
    static LaunchOptions options() {
        LaunchOptions o;
        o.width = 640;
        o.height = 360;
        return o;
    }

    explicit ProgramStart(const std::string& archive) : context(prepare_flight(options(), archive).value()) {
        setup.settings = load_settings(settings).settings;
        setup.remember_aids = [path = settings](const AidSettings& aids, std::string_view course) {
            return remember_aids(path, aids, course);
        };
    }
};

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TrainingAidsSession, BestsResultsAndTheGhostLastAcrossRestartsOfTheProgram) {
    test::TempDir dir;
    const test::ScopedEnv data("XDG_DATA_HOME", dir.file("data")), config("XDG_CONFIG_HOME", dir.file("config"));
    ArchiveWriter writer;
    test::FlightArchive{}.add_to(writer);
    const std::string archive = dir.write("RESOURCE.RES", writer.bytes());
    const fs::path bests = dir.path() / "data" / "varnholt3-mvp" / "bests";

    // One start of the program: a flight that leaves the ground after
    // `delay` frames, the keys `first` pressed on the briefing. How much of
    // the ghost showed in flight, and the results.
    struct Flown {
        std::size_t ghost_pixels = 0;
        bool best_at_start = false;
        std::vector<std::string> results;
    };
    const auto start_and_fly = [&](int delay, std::set<Key> first) {
        ProgramStart start(archive);
        const std::uint32_t ghost_part = ghost_colour(start.context.aircraft.materials.back().colour);
        KeyPilot pilot(start.context, {delay}, std::move(first));
        Flown flown;
        const SessionRun run = fly(start.context, pilot, start.setup, &start.files, [&](const FlightSession& session, int n) {
            if (n == 0) flown.best_at_start = session.aids().best().has_value();
            // Every tenth frame in flight (the tests' own code runs unoptimised).
            if (!start.context.flight.completed && n % 10 == 0) {
                const std::vector<std::uint32_t>& p = start.context.framebuffer.pixels;
                const std::uint32_t* shown = p.data();
                for (std::size_t i = 0, size = p.size(); i < size; ++i) flown.ghost_pixels += shown[i] == ghost_part;
            }
            if (start.context.flight.completed && flown.results.empty()) {
                for (const PanelLine& line : session.aids().results()) flown.results.push_back(text_of(line));
            }
        });
        EXPECT_LT(run.frames, 2000) << "the flight completes";
        return flown;
    };

    // The first start: the player turns on the ghost, the confirmations and
    // the map, which the settings file keeps, and flies.
    const Flown first = start_and_fly(90, {Key::G, Key::C, Key::N});
    EXPECT_FALSE(first.best_at_start);
    EXPECT_EQ(first.ghost_pixels, 0u);
    EXPECT_EQ(file_text(settings_path(std::getenv("XDG_CONFIG_HOME"), nullptr).value()),
              "[aids]\nmap = true\nconfirmations = true\nghost = true\n");
    const std::string name = best_run_name(Digest().add(kBuiltInRoute).value(),
                                           ProgramStart(archive).context.terrain.digest());
    const auto kept = parse_best_run(file_text(bests / name));
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_GE(first.results.size(), 2u);
    EXPECT_EQ(first.results[1], "TOTAL " + seconds_text(kept->total) + "  NOVO RECORDE");

    // The second: the aids are on from the settings; the best is read back
    // and its ghost flies ahead of a slower flight, which is not kept.
    const Flown slower = start_and_fly(120, {});
    EXPECT_TRUE(slower.best_at_start);
    EXPECT_GT(slower.ghost_pixels, 500u) << "the ghost flies in the view";
    ASSERT_GE(slower.results.size(), 2u);
    EXPECT_TRUE(slower.results[1].ends_with("RECORDE " + seconds_text(kept->total) + " +0.5 S")) << slower.results[1];
    EXPECT_EQ(parse_best_run(file_text(bests / name)).value(), parse_best_run(best_run_text(*kept)).value());

    // The third beats it: the new best replaces the old one.
    const Flown faster = start_and_fly(0, {});
    ASSERT_GE(faster.results.size(), 2u);
    EXPECT_NE(faster.results[1].find("NOVO RECORDE (ANTES " + seconds_text(kept->total) + ")"), std::string::npos)
        << faster.results[1];
    const auto best = parse_best_run(file_text(bests / name));
    ASSERT_TRUE(best) << best.error();
    EXPECT_NEAR(best->total, kept->total - 1.5f, 0.05f);
    EXPECT_EQ(std::distance(fs::directory_iterator(bests), fs::directory_iterator()), 1);
}

TEST(TrainingAidsSession, ADamagedBestIsNotedAndReplacedNeverTrusted) {
    test::TempDir dir;
    const test::ScopedEnv data("XDG_DATA_HOME", dir.file("data")), config("XDG_CONFIG_HOME", dir.file("config"));
    ArchiveWriter writer;
    test::FlightArchive{}.add_to(writer);
    const std::string archive = dir.write("RESOURCE.RES", writer.bytes());
    ProgramStart start(archive);
    const std::string name = best_run_name(start.context.route_digest, start.context.terrain.digest());
    // Another route's best under this name, then bytes that are no best at all.
    BestRun foreign{.route_digest = 1, .terrain_digest = start.context.terrain.digest(), .total = 5, .legs = {5},
                    .track = {{}}};
    foreign.track[0].altitude = 2;
    // The confirmations on from the settings: a best run is kept only with an aid on.
    fs::create_directories(start.settings.parent_path());
    std::ofstream(start.settings) << "[aids]\nconfirmations = true\n";
    for (const std::string& text : {best_run_text(foreign), std::string("\x89PNG\r\n garbage")}) {
        fs::create_directories(dir.path() / "data" / "varnholt3-mvp" / "bests");
        dir.write("data/varnholt3-mvp/bests/" + name, text);
        ProgramStart again(archive);
        KeyPilot pilot(again.context, {0});
        const std::string why = text.starts_with("#") ? "not the best run of this route and terrain"
                                                       : "line 1: not a best-run file";
        const std::string reason = name + ": " + why;
        const std::array<std::string_view, 2> note{"RECORDE IGNORADO:", reason};
        const std::vector<std::string> fitted = fit_note(note, overlay_columns(640, 1, OverlayPlace::BottomLeft));
        const std::vector<std::string_view> lines(fitted.begin(), fitted.end());
        bool noted = false;
        fly(again.context, pilot, again.setup, &again.files, [&](const FlightSession& session, int n) {
            if (n == 0) {
                EXPECT_FALSE(session.aids().best().has_value());
                Framebuffer shown = again.context.framebuffer;
                draw_overlay_panel(shown, 1, lines, OverlayPlace::BottomLeft);
                noted = shown.pixels == again.context.framebuffer.pixels;
            }
        });
        EXPECT_TRUE(noted) << why;
        const auto kept = parse_best_run(file_text(dir.path() / "data" / "varnholt3-mvp" / "bests" / name));
        ASSERT_TRUE(kept) << kept.error();
        EXPECT_EQ(kept->route_digest, again.context.route_digest);
    }
}

TEST(TrainingAidsSession, TheAutopilotsFlightsAreNeverKept) {
    FlightContext context = test::flight_context();
    context.demo = true;
    MemoryFiles files;
    PlayerSetup setup;
    setup.settings.aids.confirmations = true;
    std::vector<ScriptedInput> script(900);
    script.push_back({{}, false, std::nullopt, true});
    ScriptedWindow::Record record;
    ScriptedWindow window(ScriptedWindow::replay(script), record, {}, std::nullopt);
    test::SteppingClock stopwatch(1);
    FlightSession session(context, window, setup, &files, stopwatch, kStart);
    for (int n = 1; session.running(); ++n) ASSERT_TRUE(session.frame(kStart + n * kFrameNs));
    EXPECT_TRUE(context.flight.completed);
    EXPECT_FALSE(session.aids().results().empty());
    EXPECT_TRUE(files.bests.empty());
    for (const TextRun& run : session.aids().results()[1]) EXPECT_EQ(run.text.find("NOVO"), std::string::npos);
}

TEST(TrainingAidsSession, ACourseIsPickedAtTheBriefingRememberedAndFlownAtTheNextStart) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "routes");
    const std::string square = "point, 30, 0\npoint, 30, 40\n; trigger data begins\nIF\nreached, 1\nTHEN\nadvance, 1\n"
                               "IF\nreached, 2\nTHEN\nadvance, 2\n<\n; trigger data ends\n";
    dir.write("routes/02-quadrado.route", square);
    dir.write("routes/01-torto.route", std::string("point, 1\n"));
    dir.write("routes/notes.txt", square);

    PlayerSetup setup;
    setup.courses = find_courses(dir.path() / "routes");
    ASSERT_EQ(setup.courses.size(), 2u);
    std::vector<std::string> remembered;
    setup.remember_aids = [&](const AidSettings&, std::string_view course) {
        remembered.emplace_back(course);
        return Status{};
    };
    FlightContext context = test::flight_context();
    const std::uint64_t builtin_digest = Digest().add(kBuiltInRoute).value();
    context.route_digest = builtin_digest;
    std::vector<ScriptedInput> script{{}, keys({Key::PageDown}), {}, keys({Key::R}), {},
                                      keys({Key::PageDown}), {}, keys({Key::PageUp}), {}, keys({Key::PageUp})};
    script.push_back({{}, false, std::nullopt, true});
    ScriptedWindow::Record record;
    std::vector<std::size_t> points;
    std::vector<std::string> panels;
    FlightSession* session = nullptr;
    ScriptedWindow window(ScriptedWindow::replay(script), record,
                          [&](int) {
                              points.push_back(context.training.positions().size());
                              panels.push_back(text_of(session->aids().course_lines()[0]));
                          },
                          std::nullopt);
    test::SteppingClock stopwatch(1);
    FlightSession s(context, window, setup, nullptr, stopwatch, kStart);
    session = &s;
    // The broken course is noted at the start.
    for (int n = 1; s.running(); ++n) ASSERT_TRUE(s.frame(kStart + n * kFrameNs));
    // Frame n reads the keys of update n - 1.
    EXPECT_EQ(points, (std::vector<std::size_t>{3, 3, 2, 2, 2, 2, 3, 3, 2, 2, 3}));
    EXPECT_EQ(panels[2], "CURSO 2/2  QUADRADO");
    EXPECT_EQ(panels[6], "CURSO 1/2  ROTA PADRAO");
    EXPECT_EQ(remembered, (std::vector<std::string>{"02-quadrado.route", "", "02-quadrado.route", ""}));
    EXPECT_EQ(context.route_digest, builtin_digest);

    // The next start flies the course the settings name.
    setup.settings.course = "02-quadrado.route";
    FlightContext next = test::flight_context();
    ScriptedWindow::Record next_record;
    ScriptedWindow next_window(ScriptedWindow::replay({{{}, false, std::nullopt, true}}), next_record, {}, std::nullopt);
    FlightSession started(next, next_window, setup, nullptr, stopwatch, kStart);
    EXPECT_EQ(next.training.positions().size(), 2u);
    EXPECT_EQ(next.route_digest, Digest().add(square).value());
    EXPECT_EQ(started.aids().course(), 1u);
}

TEST(TrainingAidsSession, TheBriefingListsTheCoursesOnlyOncePickedOrRemembered) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "routes");
    dir.write("routes/02-quadrado.route", std::string("point, 30, 0\npoint, 30, 40\n; trigger data begins\nIF\n"
                                                      "reached, 1\nTHEN\nadvance, 1\nIF\nreached, 2\nTHEN\n"
                                                      "advance, 2\n<\n; trigger data ends\n"));
    // Each frame's pixels, and whether its briefing listed the courses, with
    // the courses installed or not and the settings naming one or not.
    struct Run {
        std::vector<std::uint64_t> frames;
        std::vector<bool> listed;
    };
    const auto run = [&](bool installed, std::string remembered) {
        PlayerSetup setup;
        if (installed) setup.courses = find_courses(dir.path() / "routes");
        setup.settings.course = std::move(remembered);
        setup.remember_aids = [](const AidSettings&, std::string_view) { return Status{}; };
        FlightContext context = test::flight_context();
        std::vector<ScriptedInput> script{{}, {}, keys({Key::PageDown}), {}, {}};
        script.push_back({{}, false, std::nullopt, true});
        ScriptedWindow::Record record;
        Run out;
        FlightSession* session = nullptr;
        ScriptedWindow window(ScriptedWindow::replay(script), record,
                              [&](int) {
                                  out.frames.push_back(Digest().add(std::span(
                                      reinterpret_cast<const std::uint8_t*>(context.framebuffer.pixels.data()),
                                      context.framebuffer.pixels.size() * 4)).value());
                                  out.listed.push_back(session->aids().course_panel());
                              },
                              std::nullopt);
        test::SteppingClock stopwatch(1);
        FlightSession s(context, window, setup, nullptr, stopwatch, kStart);
        session = &s;
        for (int n = 1; s.running(); ++n) EXPECT_TRUE(s.frame(kStart + n * kFrameNs));
        return out;
    };
    const Run without = run(false, ""), with = run(true, ""), named = run(true, "02-quadrado.route");
    ASSERT_EQ(with.frames.size(), without.frames.size());
    ASSERT_GE(with.frames.size(), 4u);
    // Frame n reads the keys of update n - 1: until PageDown is read, the
    // briefing is the one without courses, pixel for pixel.
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(with.frames[n], without.frames[n]) << n;
        EXPECT_FALSE(with.listed[n]) << n;
    }
    EXPECT_TRUE(with.listed[3]);
    EXPECT_NE(with.frames[3], without.frames[3]);
    EXPECT_FALSE(without.listed.back());
    // A course the settings name is listed from the first frame on.
    EXPECT_TRUE(named.listed.front());
    EXPECT_NE(named.frames.front(), without.frames.front());
}

}  // namespace
}  // namespace vh::training_aids_test
