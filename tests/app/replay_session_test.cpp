// The replay of a recorded flight, driven through the scripted window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/flight_recorder.hpp"
#include "app/flight_session.hpp"
#include "app/replay_session.hpp"
#include "render/replay_bar.hpp"
#include "support/flight_fixture.hpp"
#include "support/scripted_window.hpp"
#include "training/flight_record.hpp"
#include "training/flight_replay.hpp"
#include "training/track.hpp"

namespace vh {
namespace replay_test {

using test::ScriptedInput;
using test::ScriptedWindow;

// A sixtieth of a second rounded up to whole nanoseconds. The error is a third of a nanosecond a
// frame, under 2 microseconds over 5000 frames, far below the tolerances used here.
constexpr std::int64_t kFrameNs = 16'666'667;
constexpr std::int64_t kStart = 1'000'000'000;

ScriptedInput keys(std::set<Key> held) {
    ScriptedInput in;
    in.held = std::move(held);
    return in;
}
ScriptedInput close_box() {
    ScriptedInput in;
    in.close = true;
    return in;
}

// Keeps what the recorder hands over.
class TextSink final : public RecordSink {
public:
    // Keeps a reference, not a copy: the caller's string must outlive the recorder that owns this
    // sink.
    explicit TextSink(std::string& text) : text_(text) {}
    Status append(std::string_view rows) override {
        text_ += rows;
        return {};
    }
    Status finish() override { return {}; }

private:
    std::string& text_;
};

// The demo's flight of the built-in route, recorded: the record's text.
std::string recorded_demo_flight() {
    FlightContext context = test::flight_context();
    context.demo = true;
    std::string text;
    FlightRecorder recorder(std::make_unique<TextSink>(text), {.route = 1, .terrain = 2});
    context.recorder = &recorder;
    ScriptedWindow::Record record;
    bool done = false;
    // The update callback latches `done` once the flight is completed, and the next call of the
    // script closes the window. The record therefore runs up to the completion and hardly beyond
    // it.
    ScriptedWindow window([&](int) { return done ? close_box() : ScriptedInput{}; },
                          record, [&](int) { done = done || context.flight.completed; }, std::nullopt);
    test::SteppingClock stopwatch(1);
    FlightSession session(context, window, PlayerSetup{}, nullptr, stopwatch, kStart);
    // The bound of 5000 frames, about 83 seconds of flight, ends the loop even if the route is
    // never completed; the check on `completed` then reports it.
    for (int n = 1; session.running() && n < 5000; ++n) EXPECT_TRUE(session.frame(kStart + n * kFrameNs));
    // The recorder holds rows back for up to a second of flight, so it has to finish before the
    // text is complete.
    EXPECT_TRUE(recorder.finish());
    EXPECT_TRUE(context.flight.completed) << "the demo never completed the route";
    return text;
}

// Copied out at every update, because the context holds just the latest state and is gone when
// replay() returns.
struct Replayed {
    float position;
    FlightState flight;
    std::uint64_t current;
    bool paused;
    bool taken_over;
};

// Replays `rows` with `script`, one frame per update; what each frame showed.
std::vector<Replayed> replay(const std::vector<FlightRecordRow>& rows, ScriptedWindow::Script script) {
    FlightContext context = test::flight_context();
    FlightReplay replay;
    for (const FlightRecordRow& row : rows) replay.add(row);
    ScriptedWindow::Record record;
    std::vector<Replayed> frames;
    // The session needs the window to be constructed, and the window's callback needs the session.
    // The pointer breaks that circle, and it must be set before the first frame, since the
    // callback dereferences it unchecked.
    ReplaySession* session_seen = nullptr;
    ScriptedWindow window(std::move(script), record, [&](int) {
        frames.push_back({session_seen->position(), context.flight, context.training.current(), session_seen->paused(),
                          session_seen->taken_over()});
    }, std::nullopt);
    test::SteppingClock stopwatch(1);
    ReplaySession session(context, window, PlayerSetup{}, nullptr, stopwatch, kStart, std::move(replay));
    session_seen = &session;
    for (int n = 1; session.running() && n < 5000; ++n) EXPECT_TRUE(session.frame(kStart + n * kFrameNs));
    return frames;
}

// SetUp runs before each test, so each one flies and parses its own record. `samples` repeats the
// positions of `rows` in the form track_at takes.
class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        auto parsed = parse_flight_record(recorded_demo_flight());
        ASSERT_TRUE(parsed) << parsed.error();
        rows = std::move(*parsed);
        ASSERT_GT(rows.size(), 100u);
        for (const FlightRecordRow& r : rows)
            samples.push_back({.time = r.time, .x = r.x, .z = r.z, .altitude = r.altitude, .heading = r.heading});
    }
    // What the record says at a moment of the replay (one attempt: its
    // clock is the record's).
    void expect_recorded(const Replayed& f, const std::string& where) const {
        // The replay can stand between two rows, so the expected position comes from track_at. 256
        // x 256 is the size of the fixture's terrain and has to change with it.
        const TrackSample s = track_at(samples, f.position, 256, 256);
        EXPECT_NEAR(f.flight.x, s.x, 1e-3) << where;
        EXPECT_NEAR(f.flight.z, s.z, 1e-3) << where;
        EXPECT_NEAR(f.flight.altitude, s.altitude, 1e-3) << where;
        EXPECT_NEAR(f.flight.heading, s.heading, 1e-3) << where;
        // The objectives confirmed by the last row at or before it.
        std::uint64_t objective = 0;
        // Objectives go up in whole steps at a row, never in between. The last match wins, which
        // relies on the rows being in time order; ahead of the first row the count is 0.
        for (const FlightRecordRow& r : rows)
            if (r.time <= f.position) objective = r.objective;
        EXPECT_EQ(f.current, objective) << where;
    }
    std::vector<FlightRecordRow> rows;
    std::vector<TrackSample> samples;
};


TEST_F(Replay, ShowsTheRecordedFlightFrameByFrameToItsEnd) {
    const float duration = rows.back().time;
    // Half a second of extra frames shows that the position holds at the end. A record of 10 s
    // gives 600 + 30 = 630 frames, and 631 entries, as the update that closes the window is kept
    // too.
    const int frames_to_end = static_cast<int>(std::ceil(duration * 60.0f)) + 30;
    const auto frames = replay(rows, [&](int n) { return n < frames_to_end ? ScriptedInput{} : close_box(); });
    ASSERT_EQ(static_cast<int>(frames.size()), frames_to_end + 1);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        // A sixtieth of a second a frame, from 0, until the end holds.
        EXPECT_NEAR(frames[n].position, std::min(duration, static_cast<float>(n + 1) / 60.0f), 1e-3) << n;
        expect_recorded(frames[n], "frame " + std::to_string(n));
    }
    EXPECT_TRUE(frames.back().paused) << "the replay stops at the record's end";
    EXPECT_TRUE(frames.back().flight.completed);
    EXPECT_EQ(frames.back().current, rows.back().objective);
}

TEST_F(Replay, PauseSeekSpeedAndStartAgain) {
    // Frame 10: Space (seen on frame 11); 20: Space again; 30: Right;
    // 40: ] twice; 60: [ three times; 80: Home.
    const auto frames = replay(rows, [](int n) {
        switch (n) {
        case 10: case 20: return keys({Key::Space});
        case 30: return keys({Key::Right});
        // The idle frame between two equal keys releases the key, so that each one counts as a new
        // press.
        case 40: case 42: return keys({Key::RightBracket});
        case 60: case 62: case 64: return keys({Key::LeftBracket});
        case 80: return keys({Key::Home});
        case 90: return close_box();
        default: return ScriptedInput{};
        }
    });
    ASSERT_EQ(frames.size(), 91u);
    // How far the replay moved from the frame before to frame n, in seconds of the record. By
    // frame 80 it stands near 7 s, so the record must be longer than that or the steps would stop
    // at its end.
    const auto step = [&](std::size_t n) { return frames[n].position - frames[n - 1].position; };
    EXPECT_TRUE(frames[11].paused);
    EXPECT_EQ(frames[11].position, frames[15].position);
    EXPECT_EQ(frames[15].position, frames[20].position);
    EXPECT_FALSE(frames[21].paused);
    // The seek comes on top of the frame's own sixtieth of a second.
    EXPECT_NEAR(step(31), 5.0f + 1.0f / 60.0f, 1e-3) << "Right seeks 5 s on";
    EXPECT_NEAR(step(44), 4.0f / 60.0f, 1e-4) << "] twice: four times the speed";
    // Each press halves the speed, starting from the four times reached before: 4, 2, 1, 0.5.
    EXPECT_NEAR(step(66), 0.5f / 60.0f, 1e-4) << "[ three times: half the speed";
    // Home resets the position but not the speed: the same frame already moves on from 0 at half
    // speed.
    EXPECT_NEAR(frames[81].position, 0.5f / 60.0f, 1e-4) << "Home: from the start";
    for (std::size_t n = 0; n < frames.size(); ++n) expect_recorded(frames[n], "frame " + std::to_string(n));
}

// T hands the controls over at the moment shown: the flight goes on from
// there, on the route, with the objectives the record had confirmed.
TEST_F(Replay, TakeControlFliesOnFromTheMomentShown) {
    // The first confirmation, and a second after it.
    float confirmed_at = 0;
    // Zero stands for "not found yet", so the first row with one objective sets the time and later
    // rows leave it; the assertion below catches a record without such a row.
    for (const FlightRecordRow& r : rows)
        if (r.objective == 1 && confirmed_at == 0) confirmed_at = r.time;
    ASSERT_GT(confirmed_at, 0.0f);
    // If the confirmation comes at 3.2 s, this is 192 + 60 = frame 252, which shows 253/60, about
    // 4.2 s.
    const int take_at = static_cast<int>(confirmed_at * 60.0f) + 60;
    const auto frames = replay(rows, [&](int n) {
        if (n == take_at) return keys({Key::T});
        // 39 frames with the player's keys follow the T, and the close comes at take_at + 40;
        // counted from 0, that makes take_at + 41 entries.
        if (n > take_at && n < take_at + 40) return keys({Key::Space, Key::W});
        return n < take_at + 40 ? ScriptedInput{} : close_box();
    });
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(take_at + 41));
    // Input given at frame n takes effect on frame n + 1, so frame take_at is still the replay and
    // the one after it is the first flown.
    const Replayed& before = frames[static_cast<std::size_t>(take_at)];
    const Replayed& taken = frames[static_cast<std::size_t>(take_at) + 1];
    EXPECT_FALSE(before.taken_over);
    EXPECT_TRUE(taken.taken_over);
    EXPECT_EQ(before.current, 1u);
    // The first frame of the flight is one step from where the replay stood.
    EXPECT_NEAR(taken.flight.x, before.flight.x, 1.0f);
    EXPECT_NEAR(taken.flight.z, before.flight.z, 1.0f);
    EXPECT_EQ(taken.current, 1u);
    // The replay's first frame still aims at the first waypoint. The second lies 45 units further
    // along z on the built-in route, so this number depends on that route.
    EXPECT_EQ(taken.flight.target_z, frames.front().flight.target_z + 45.0f) << "the marker on the second waypoint";
    // Under the player's keys now: climbing, whatever the record did.
    const Replayed& later = frames.back();
    EXPECT_GT(later.flight.altitude, taken.flight.altitude);
    EXPECT_GT(later.flight.speed, taken.flight.speed);
}

TEST(ReplayBar, StatusLineSaysWhereAndHowFast) {
    // The speed is 2 to the power of the exponent: 1 gives 2X, and -3 below is written as the
    // fraction 1/8X. Times are cut to one decimal, 12.34 to 12.3.
    EXPECT_EQ(replay_status_line({.duration = 45.6f, .position = 12.34f, .speed_exponent = 1, .paused = false, .events = {}}),
              "REPETICAO  12.3 / 45.6 S  2X");
    EXPECT_EQ(replay_status_line({.duration = 9, .position = 0, .speed_exponent = -3, .paused = true, .events = {}}),
              "REPETICAO  0.0 / 9.0 S  1/8X  PAUSADO");
}

}  // namespace replay_test
}  // namespace vh
