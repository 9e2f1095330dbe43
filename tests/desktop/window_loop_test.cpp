#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "app/flight_session.hpp"
#include "app/frame_stats.hpp"
#include "desktop/launch.hpp"
#include "app/player_controls.hpp"
#include "desktop/window_loop.hpp"
#include "core/numeric.hpp"
#include "formats/png_writer.hpp"
#include "support/temp_dir.hpp"
#include "render/hud.hpp"
#include "render/overlay.hpp"
#include "render/text.hpp"
#include "support/flight_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/scripted_window.hpp"

namespace vh {
namespace {

// The flight as frame n left it; a frame the loop never reached fails.
const FlightState& frame_at(const std::vector<FlightState>& flights, int n) {
    return flights.at(static_cast<std::size_t>(n));
}

namespace fs = std::filesystem;
using test::ScriptedInput;
using test::ScriptedWindow;

constexpr std::int64_t kFrameNs = 16'666'667;

FlightContext make_context(bool demo = false, bool chase_view = true) {
    FlightContext context = test::flight_context();
    context.demo = demo;
    context.chase_view = chase_view;
    return context;
}

// Runs the loop over a script; `on_update` sees the context at every frame.
struct LoopRun {
    FlightContext context;
    ScriptedWindow::Record record;
    Status status;
};

LoopRun run_loop(FlightContext context, ScriptedWindow::Script script,
                 std::function<void(int, const FlightContext&)> on_update = {},
                 std::optional<int> fail_at = std::nullopt, std::uint32_t audio_rate = 0,
                 const PlayerSetup& setup = {}) {
    LoopRun run{std::move(context), {}, {}};
    run.record.audio_rate = audio_rate;
    test::SteppingClock clock(kFrameNs);
    WindowFactory factory = [&](const std::string& title, std::uint32_t w, std::uint32_t h)
        -> TextResult<std::unique_ptr<FrameWindow>> {
        run.record.title = title;
        run.record.width = w;
        run.record.height = h;
        return std::make_unique<ScriptedWindow>(
            script, run.record,
            [&](int n) {
                if (on_update) on_update(n, run.context);
            },
            fail_at);
    };
    run.status = run_window(run.context, factory, clock, setup);
    return run;
}

LoopRun run_script(FlightContext context, std::vector<ScriptedInput> script,
                   std::function<void(int, const FlightContext&)> on_update = {},
                   std::optional<int> fail_at = std::nullopt) {
    return run_loop(std::move(context), ScriptedWindow::replay(std::move(script)), std::move(on_update), fail_at);
}

std::vector<ScriptedInput> repeat(std::vector<ScriptedInput> script, ScriptedInput input, int times) {
    script.insert(script.end(), static_cast<std::size_t>(times), input);
    return script;
}
ScriptedInput held(std::set<Key> keys) { return {std::move(keys), false, std::nullopt, false}; }
ScriptedInput close_box() { return {{}, false, std::nullopt, true}; }

TEST(WindowLoop, OpensTheTitledWindowAndEndsOnTheCloseBox) {
    LoopRun run = run_script(make_context(), {{}, {}, close_box()});
    EXPECT_TRUE(run.status);
    EXPECT_EQ(run.record.title, "Varnholt 3 | MVP");
    EXPECT_EQ(run.record.width, 640u);
    EXPECT_EQ(run.record.height, 360u);
    EXPECT_EQ(run.record.frame_rate, 60u);
    EXPECT_EQ(run.record.updates, 3);
    EXPECT_EQ(run.record.paces, 3);
    EXPECT_TRUE(run.record.destroyed);
}

TEST(WindowLoop, ClientSizeIsCappedAt1280By720) {
    FlightContext context = make_context();
    context.framebuffer = Framebuffer(3840, 2160);
    context.text_scale = 6;
    LoopRun run = run_script(std::move(context), {close_box()});
    EXPECT_EQ(run.record.width, 1280u);
    EXPECT_EQ(run.record.height, 720u);
}

TEST(WindowLoop, EscapeHeldEndsWithSuccess) {
    LoopRun run = run_script(make_context(), {held({Key::Escape})});
    EXPECT_TRUE(run.status);
    EXPECT_EQ(run.record.updates, 1);
}

TEST(WindowLoop, WindowErrors) {
    test::SteppingClock clock(kFrameNs);
    FlightContext context = make_context();
    WindowFactory failing = [](const std::string&, std::uint32_t, std::uint32_t)
        -> TextResult<std::unique_ptr<FrameWindow>> { return std::unexpected("Failed to create window"); };
    EXPECT_EQ(run_window(context, failing, clock).error(), "Erro ao abrir a janela: Failed to create window");

    LoopRun run = run_script(make_context(), {}, {}, 2);
    EXPECT_EQ(run.status.error(), "Failed to Update");
    EXPECT_EQ(run.record.updates, 3);
    EXPECT_TRUE(run.record.destroyed);
}

// The session needs no loop: called a frame at a time with the instants
// the loop would read, it draws the loop's frames and never paces.
TEST(WindowLoop, TheSessionDrivenAFrameAtATimeDrawsTheLoopsFrames) {
    std::vector<ScriptedInput> script(20);
    script = repeat(std::move(script), held({Key::I, Key::J}), 30);    // the camera turns
    script = repeat(std::move(script), held({Key::V}), 1);             // the cockpit view
    script = repeat(std::move(script), {}, 20);
    script = repeat(std::move(script), held({Key::V}), 1);
    script = repeat(std::move(script), held({Key::P}), 1);             // paused
    script = repeat(std::move(script), {}, 15);
    script = repeat(std::move(script), held({Key::P}), 1);
    script = repeat(std::move(script), {}, 150);                       // the demo flies on
    script.push_back(held({Key::R}));
    script = repeat(std::move(script), {}, 10);
    script.push_back(close_box());

    std::vector<std::vector<std::uint32_t>> looped;
    LoopRun loop = run_script(make_context(true), script, [&](int, const FlightContext& c) {
        looped.push_back(c.framebuffer.pixels);
    });
    ASSERT_TRUE(loop.status);

    FlightContext context = make_context(true);
    ScriptedWindow::Record record;
    std::vector<std::vector<std::uint32_t>> driven;
    ScriptedWindow window(ScriptedWindow::replay(script), record,
                          [&](int) { driven.push_back(context.framebuffer.pixels); }, std::nullopt);
    test::SteppingClock stopwatch(1);
    // The loop's clock: read once when the window opens, then once a frame.
    constexpr std::int64_t kStart = 1'000'000'000;
    FlightSession session(context, window, PlayerSetup{}, nullptr, stopwatch, kStart);
    for (int n = 1; session.running(); ++n) ASSERT_TRUE(session.frame(kStart + n * kFrameNs));

    EXPECT_EQ(record.updates, static_cast<int>(script.size()));
    EXPECT_EQ(record.updates, loop.record.updates);
    EXPECT_EQ(record.paces, 0);
    ASSERT_EQ(driven.size(), looped.size());
    for (std::size_t n = 0; n < driven.size(); ++n) ASSERT_EQ(driven[n], looped[n]) << "frame " << n;
    EXPECT_EQ(context.flight, loop.context.flight);
    EXPECT_EQ(context.orbit, loop.context.orbit);
}

TEST(WindowLoop, HeldEnterStartsTheFlightOnceAndLaterPressesDoNothing) {
    // Enter held for ten frames with Space, then released, then pressed
    // again while climbing: the flight starts once and is never restarted.
    std::vector<ScriptedInput> script = repeat({}, held({Key::Enter, Key::Space}), 10);
    script = repeat(script, held({Key::Space}), 5);
    script = repeat(script, held({Key::Enter, Key::Space}), 5);
    script.push_back(close_box());
    std::vector<float> altitudes;
    LoopRun run = run_script(make_context(), script,
                         [&](int, const FlightContext& c) { altitudes.push_back(c.flight.altitude); });
    ASSERT_TRUE(run.status);
    // Input is seen on the frame after it happened: frame 0 is still the briefing.
    EXPECT_EQ(altitudes[0], 2.0f);
    for (std::size_t i = 2; i < altitudes.size() - 1; ++i) EXPECT_GT(altitudes[i], altitudes[i - 1]) << i;
}

TEST(WindowLoop, RestartDuringTheFlightKeepsViewAndOrbit) {
    std::vector<ScriptedInput> script{held({Key::Enter})};
    script = repeat(script, held({Key::Space, Key::L}), 30);  // climb and turn the orbit
    script = repeat(script, held({Key::Space, Key::W, Key::L}), 60);
    script.push_back(held({Key::V}));  // to the cockpit
    script.push_back(held({Key::R}));
    script.push_back(close_box());
    CameraOrbit before_restart{};
    LoopRun run = run_script(make_context(), script, [&](int n, const FlightContext& c) {
        if (n == 92) before_restart = c.orbit;
    });
    ASSERT_TRUE(run.status);
    const FlightState start = [] {
        FlightContext c = make_context();
        return c.flight;
    }();
    EXPECT_EQ(run.context.flight, start);
    EXPECT_EQ(run.context.training.current(), 0u);
    EXPECT_FALSE(run.context.chase_view);
    EXPECT_EQ(run.context.orbit, before_restart);
    EXPECT_NE(run.context.orbit, CameraOrbit{});
}

TEST(WindowLoop, CockpitViewIgnoresOrbitKeysAndDragsDoNotJump) {
    std::vector<ScriptedInput> script;
    // In the cockpit: orbit keys and a drag do nothing.
    script = repeat(script, held({Key::I, Key::J}), 5);
    for (float x : {100.0f, 110.0f, 120.0f, 130.0f, 140.0f}) script.push_back({{}, true, PointerPosition{x, 100.0f}, false});
    // Switch to the chase view while the drag goes on: the first chase frame
    // only records the pointer.
    script.push_back({{Key::V}, true, PointerPosition{150.0f, 100.0f}, false});
    script.push_back({{}, true, PointerPosition{200.0f, 100.0f}, false});
    script.push_back(close_box());
    std::vector<CameraOrbit> orbits;
    LoopRun run = run_script(make_context(false, false), script,
                         [&](int, const FlightContext& c) { orbits.push_back(c.orbit); });
    ASSERT_TRUE(run.status);
    for (std::size_t i = 0; i <= 10; ++i) EXPECT_EQ(orbits[i], CameraOrbit{}) << i;
    EXPECT_EQ(orbits[11], (CameraOrbit{wrap_angle(-0.2f), 0.16f}));
    // Frame 11 saw V pressed with the pointer at 150 and became the first
    // chase frame: the key orbit wrapped the yaw, the drag only recorded.
    // Frame 12 moves the pointer 50 to the right: yaw - 50 * 0.008.
    const float yaw_after_keys = wrap_angle(-0.2f);
    EXPECT_FLOAT_EQ(orbits[12].yaw, wrap_angle(yaw_after_keys - 50.0f * 0.008f));
}

TEST(WindowLoop, CompletionScreenHoldsTheFlightUntilEnter) {
    // A route done once the helicopter is in the air over a point 13 units ahead.
    FlightContext context = test::flight_context(
        "point, 0, 13\n; trigger data begins\nif\nreached, 1\nthen\nadvance, 1\n<\n; trigger data ends\n");
    // Enter, then climbing and flying forward all along: the keys move the
    // helicopter until the route is complete and then no more, until Enter
    // restarts the flight.
    constexpr int kHeld = 20;
    std::optional<int> completed_at;
    const auto script = [&](int n) -> ScriptedInput {
        if (n == 0) return held({Key::Enter});
        if (!completed_at) return n < 2000 ? held({Key::Space, Key::W}) : close_box();
        if (n == *completed_at + kHeld) return held({Key::Enter, Key::Space, Key::W});
        if (n == *completed_at + kHeld + 3) return close_box();
        return held({Key::Space, Key::W});
    };
    std::vector<FlightState> flights;
    LoopRun run = run_loop(std::move(context), script, [&](int n, const FlightContext& c) {
        flights.push_back(c.flight);
        if (!completed_at && c.flight.completed) completed_at = n;
    });
    ASSERT_TRUE(run.status);
    ASSERT_TRUE(completed_at) << "the route was never completed";
    ASSERT_GT(*completed_at, 2);
    EXPECT_GT(frame_at(flights, *completed_at - 1).altitude, frame_at(flights, 1).altitude) << "the keys move the helicopter";
    const int enter_seen = *completed_at + kHeld + 1;
    for (int n = *completed_at; n < enter_seen; ++n) EXPECT_EQ(frame_at(flights, n), frame_at(flights, *completed_at)) << n;
    EXPECT_EQ(frame_at(flights, enter_seen), flights.front()) << "Enter restarts to the briefing";
}

TEST(WindowLoop, DemoStartsAfterTwoSecondsFliesTheRouteAndWaitsOnCompletion) {
    // Nothing touched until the route has been complete for a second, then
    // Enter on the completion screen, then nothing for the next briefing.
    constexpr int kWaited = 60, kAfterEnter = 130;
    std::vector<FlightState> flights;
    std::optional<int> completed_at;
    const auto script = [&](int n) -> ScriptedInput {
        if (!completed_at) return n < 5000 ? ScriptedInput{} : close_box();  // never complete: stop
        if (n == *completed_at + kWaited) return held({Key::Enter});
        if (n == *completed_at + kWaited + kAfterEnter) return close_box();
        return {};
    };
    // What is checked is the flight, not the picture: a small frame keeps
    // the 700-odd frames quick.
    FlightContext context = test::flight_context(kBuiltInRoute, 256, 256, 320, 180);
    context.demo = true;
    LoopRun run = run_loop(std::move(context), script, [&](int n, const FlightContext& c) {
        flights.push_back(c.flight);
        if (!completed_at && c.flight.completed) completed_at = n;
    });
    ASSERT_TRUE(run.status);
    ASSERT_TRUE(completed_at) << "the demo never completed the route";

    // Frame n reads the clock (n + 1) frames after the window opened: the
    // briefing ends once two seconds have passed, on frame 119 or 120.
    const FlightState start = flights.front();
    EXPECT_EQ(frame_at(flights, 117), start);
    EXPECT_NE(frame_at(flights, 121), start);
    EXPECT_GT(*completed_at, 121) << "the route is flown after the briefing";

    // The completion screen freezes the flight until Enter, which is seen
    // one frame after it was pressed.
    const int enter_seen = *completed_at + kWaited + 1;
    for (int n = *completed_at; n < enter_seen; ++n) EXPECT_EQ(frame_at(flights, n), frame_at(flights, *completed_at)) << n;
    // Enter restarts to the briefing, which again goes away after two seconds.
    EXPECT_EQ(frame_at(flights, enter_seen), start);
    EXPECT_EQ(frame_at(flights, enter_seen + 117), start);
    EXPECT_NE(frame_at(flights, enter_seen + 121), start);
}

// The player's keys. None of them is touched by the tests above, which
// therefore show the flight exactly as it is without them.

TEST(WindowLoopPause, PFreezesFlightAndTrainingWhileTheOrbitStillTurns) {
    // Enter, climb and fly for 30 frames, P, keep every flight key and the
    // orbit key held for 40 frames, P again, fly on.
    std::vector<ScriptedInput> script{held({Key::Enter})};
    script = repeat(script, held({Key::Space, Key::W}), 30);
    script.push_back(held({Key::Space, Key::W, Key::P}));                 // update 31
    script = repeat(script, held({Key::Space, Key::W, Key::L}), 40);      // updates 32..71
    script.push_back(held({Key::Space, Key::W, Key::P}));                 // update 72
    script = repeat(script, held({Key::Space, Key::W}), 10);
    script.push_back(close_box());
    std::vector<FlightState> flights;
    std::vector<CameraOrbit> orbits;
    LoopRun run = run_script(make_context(), script, [&](int, const FlightContext& c) {
        flights.push_back(c.flight);
        orbits.push_back(c.orbit);
    });
    ASSERT_TRUE(run.status);
    // Frame 32 is the first to see P: from there to frame 72 nothing moves.
    EXPECT_NE(frame_at(flights, 31), frame_at(flights, 30));
    for (int n = 32; n <= 72; ++n) EXPECT_EQ(frame_at(flights, n), frame_at(flights, 31)) << n;
    EXPECT_NE(orbits.at(72), orbits.at(32)) << "the camera is orbited while paused";
    // Frame 73 sees P again and flies on.
    EXPECT_NE(frame_at(flights, 73), frame_at(flights, 72));
}

TEST(WindowLoopPause, PausedTimeIsNotFlightTime) {
    // The demo flies by the flight time: a flight paused for 60 frames goes
    // on exactly as the unpaused one, 60 frames later.
    constexpr int kPauseAt = 150, kPaused = 60, kFrames = 400;
    auto fly = [&](bool pause) {
        FlightContext context = test::flight_context(kBuiltInRoute, 256, 256, 320, 180);
        context.demo = true;
        std::vector<FlightState> flights;
        const auto script = [&](int n) -> ScriptedInput {
            if (n >= kFrames) return close_box();
            if (pause && (n == kPauseAt || n == kPauseAt + kPaused)) return held({Key::P});
            return {};
        };
        LoopRun run = run_loop(std::move(context), script, [&](int, const FlightContext& c) { flights.push_back(c.flight); });
        EXPECT_TRUE(run.status);
        return flights;
    };
    const std::vector<FlightState> plain = fly(false), paused = fly(true);
    for (int n = 0; n <= kPauseAt; ++n) ASSERT_EQ(frame_at(paused, n), frame_at(plain, n)) << n;
    for (int n = kPauseAt + 1; n <= kPauseAt + kPaused; ++n) ASSERT_EQ(frame_at(paused, n), frame_at(plain, kPauseAt)) << n;
    for (int n = kPauseAt + 1; n + kPaused < kFrames; ++n)
        ASSERT_EQ(frame_at(paused, n + kPaused), frame_at(plain, n)) << n;
    EXPECT_NE(frame_at(plain, kPauseAt + 50), frame_at(plain, kPauseAt)) << "the demo was flying when paused";
}

TEST(WindowLoopPause, LosingTheFocusPausesTheFlightUntilP) {
    auto lost_focus = [](std::set<Key> keys) {
        ScriptedInput input = held(std::move(keys));
        input.focus_lost = true;
        return input;
    };
    // Focus lost on the briefing screen does not pause the flight to come.
    std::vector<ScriptedInput> script{lost_focus({}), held({Key::Enter})};
    script = repeat(script, held({Key::Space}), 10);
    script.push_back(lost_focus({Key::Space}));              // update 12
    script = repeat(script, held({Key::Space}), 20);          // still climbing: no effect
    script.push_back(held({Key::Space, Key::P}));            // update 33
    script = repeat(script, held({Key::Space}), 5);
    script.push_back(close_box());
    std::vector<float> altitudes;
    LoopRun run = run_script(make_context(), script,
                             [&](int, const FlightContext& c) { altitudes.push_back(c.flight.altitude); });
    ASSERT_TRUE(run.status);
    EXPECT_GT(altitudes.at(12), altitudes.at(5)) << "the briefing's focus loss did not pause the flight";
    for (std::size_t n = 13; n <= 33; ++n) EXPECT_EQ(altitudes.at(n), altitudes.at(12)) << n;
    EXPECT_GT(altitudes.at(36), altitudes.at(33));
}

// The frames a run hands to the window.
std::vector<std::vector<std::uint32_t>> frames_of(std::vector<ScriptedInput> script, bool chase_view = true) {
    std::vector<std::vector<std::uint32_t>> frames;
    LoopRun run = run_script(make_context(false, chase_view), std::move(script),
                             [&](int, const FlightContext& c) { frames.push_back(c.framebuffer.pixels); });
    EXPECT_TRUE(run.status);
    return frames;
}

TEST(WindowLoopOverlays, F1ShowsTheHelpOnEveryScreenAndHidesItAgain) {
    // Briefing: F1 at update 2 and again at 6; flight from update 9 with F1 at 11.
    std::vector<ScriptedInput> script(14);
    script[2] = held({Key::F1});
    script[6] = held({Key::F1});
    script[9] = held({Key::Enter});
    script[11] = held({Key::F1});
    script.push_back(close_box());
    std::vector<ScriptedInput> plain_script(script.size());
    plain_script[9] = held({Key::Enter});
    plain_script.back() = close_box();
    const auto frames = frames_of(script), plain = frames_of(plain_script);
    std::size_t columns = 0;
    for (std::string_view line : kHelpLines) columns = std::max(columns, line.size());
    const OverlayLayout help = OverlayLayout::of(640, 360, 1, kHelpLines.size(), columns, OverlayPlace::Centre);
    auto shows_help = [&](const std::vector<std::uint32_t>& f) {
        Framebuffer fb(640, 360);
        fb.pixels = f;
        return fb.at(static_cast<std::uint32_t>(help.left), static_cast<std::uint32_t>(help.top)) == 0x8CAE73u &&
               fb.at(static_cast<std::uint32_t>(help.left), static_cast<std::uint32_t>(help.top + help.height - 1)) ==
                   0x152529u;
    };
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const bool on = (n >= 3 && n <= 6) || n >= 12;
        EXPECT_EQ(shows_help(frames[n]), on) << n;
        if (!on) {
            EXPECT_EQ(frames[n], plain[n]) << "without the help the frame is as before: " << n;
        }
    }
}

TEST(WindowLoopOverlays, F3ShowsTheFrameStatisticsOfTheLastSecond) {
    std::vector<ScriptedInput> script(130);
    script[0] = held({Key::F3});
    script.push_back(close_box());
    const auto frames = frames_of(script);
    // Frame 129: the figures of the last whole second; the scripted clock
    // moves 1/60 s a frame.
    Framebuffer shown(640, 360);
    shown.pixels = frames.at(129);
    const OverlayLayout o = OverlayLayout::of(640, 360, 1, 3, kStatsColumns, OverlayPlace::TopRight);
    Framebuffer expected(640, 360);
    for (std::uint32_t& p : expected.pixels) p = 0x152529;
    draw_text(expected, static_cast<std::uint32_t>(o.text_left), static_cast<std::uint32_t>(o.first_text_top), 1,
              "FPS 60.0");
    for (std::uint64_t y = o.first_text_top; y < o.first_text_top + 8; ++y)
        for (std::uint64_t x = o.text_left; x < o.text_left + 8 * 9; ++x)
            ASSERT_EQ(shown.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)),
                      expected.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))
                << x << "," << y;
    EXPECT_EQ(shown.at(static_cast<std::uint32_t>(o.left), static_cast<std::uint32_t>(o.top)), 0x8CAE73u);
}

TEST(FrameStats, AveragesTheFramesOfTheLastSecond) {
    FrameStats stats;
    EXPECT_EQ(stats.frames_per_second(), 0.0f);
    // 50 frames 20 ms apart, each drawn in 5 ms and shown in 2 ms.
    for (std::int64_t n = 0; n < 50; ++n) stats.add(n * 20'000'000, 5'000'000, 2'000'000);
    EXPECT_EQ(stats.frames_per_second(), 0.0f) << "no whole second yet";
    stats.add(1'000'000'000, 10'000'000, 1'000'000);
    EXPECT_FLOAT_EQ(stats.frames_per_second(), 50.0f);
    EXPECT_FLOAT_EQ(stats.draw_ms(), 5.0f);
    EXPECT_FLOAT_EQ(stats.present_ms(), 2.0f);
    // The next second is slower: the figures follow it, not the average of both.
    for (std::int64_t n = 1; n <= 25; ++n) stats.add(1'000'000'000 + n * 40'000'000, 10'000'000, 1'000'000);
    EXPECT_FLOAT_EQ(stats.frames_per_second(), 25.0f);
    EXPECT_FLOAT_EQ(stats.draw_ms(), 10.0f);
    EXPECT_FLOAT_EQ(stats.present_ms(), 1.0f);
}

// A run that keeps every frame handed to the window and the altitude then.
struct RecordedRun {
    LoopRun run;
    std::vector<std::vector<std::uint32_t>> frames;
    std::vector<float> altitudes;
};
RecordedRun run_recorded(std::vector<ScriptedInput> script) {
    std::vector<std::vector<std::uint32_t>> frames;
    std::vector<float> altitudes;
    LoopRun run = run_script(make_context(), std::move(script), [&](int, const FlightContext& c) {
        frames.push_back(c.framebuffer.pixels);
        altitudes.push_back(c.flight.altitude);
    });
    return {std::move(run), std::move(frames), std::move(altitudes)};
}

// The note's title bar shows in the bottom-left corner of a 640 x 360 frame.
bool shows_note(const std::vector<std::uint32_t>& frame) {
    const OverlayLayout note = OverlayLayout::of(640, 360, 1, 2, 1, OverlayPlace::BottomLeft);
    return frame.at(static_cast<std::size_t>(note.top + 1) * 640 + note.left) == 0x8CAE73u;
}

TEST(WindowLoopScreenshot, F12SavesTheFrameAndNotesWhereForTwoSeconds) {
    test::TempDir dir;
    test::ScopedEnv data_home("XDG_DATA_HOME", dir.path().string());
    std::vector<ScriptedInput> script(200);
    script[0] = held({Key::Enter});
    script[10] = held({Key::Space, Key::F12});
    for (std::size_t n = 11; n < 30; ++n) script[n] = held({Key::Space});
    script.push_back(close_box());
    const RecordedRun r = run_recorded(script);
    ASSERT_TRUE(r.run.status);

    const fs::path folder = dir.path() / "varnholt3-mvp" / "screenshots";
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator(folder)) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].filename().string().starts_with("varnholt3-")) << saved[0];
    EXPECT_EQ(saved[0].extension(), ".png");
    // The saved frame is frame 11, the first to see F12: a 640 x 360 PNG of it.
    std::ifstream in(saved[0], std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    Framebuffer frame(640, 360);
    frame.pixels = r.frames.at(11);
    const std::vector<std::uint8_t> expected = encode_png(frame).value();
    EXPECT_EQ(png, std::string(expected.begin(), expected.end()));

    // The note shows from frame 12 for two seconds.
    EXPECT_FALSE(shows_note(r.frames.at(11)));
    EXPECT_TRUE(shows_note(r.frames.at(12)));
    // Frame 131 starts 120 frames of 1/60 s (and 40 ns) after frame 11.
    EXPECT_TRUE(shows_note(r.frames.at(130)));
    EXPECT_FALSE(shows_note(r.frames.at(131)));
    EXPECT_GT(r.altitudes.at(25), r.altitudes.at(11)) << "the flight goes on";
}

TEST(WindowLoopScreenshot, AFailureIsNotedAndTheFlightGoesOn) {
    test::TempDir dir;
    // The data home is a file: no folder can be made in it.
    const std::string blocker = dir.write("blocker", std::string("x"));
    test::ScopedEnv data_home("XDG_DATA_HOME", blocker);
    std::vector<ScriptedInput> script(40, held({Key::Space}));
    script[0] = held({Key::Enter});
    script[5] = held({Key::Space, Key::F12});
    script.push_back(close_box());
    const RecordedRun r = run_recorded(script);
    ASSERT_TRUE(r.run.status);
    EXPECT_EQ(r.run.record.updates, 41);
    EXPECT_GT(r.altitudes.at(39), r.altitudes.at(7));
    EXPECT_TRUE(shows_note(r.frames.at(8)));
}

TEST(WindowLoopFullscreen, F11AndAltEnterSwitchAndAltEnterIsNotEnter) {
    std::vector<ScriptedInput> script(12);
    script[1] = held({Key::F11});
    script[4] = held({Key::LeftAlt, Key::Enter});
    script[7] = held({Key::RightAlt});
    script[8] = held({Key::RightAlt, Key::Enter});
    script.push_back(close_box());
    std::vector<FlightState> flights;
    LoopRun run = run_script(make_context(), script, [&](int, const FlightContext& c) { flights.push_back(c.flight); });
    ASSERT_TRUE(run.status);
    EXPECT_EQ(run.record.fullscreen_switches, (std::vector<bool>{true, false, true}));
    // The briefing never ended: Alt+Enter is not Enter.
    for (const FlightState& f : flights) EXPECT_EQ(f, flights.front());
}

float peak(std::span<const float> samples) {
    float p = 0;
    for (float s : samples) p = std::max(p, std::abs(s));
    return p;
}

TEST(WindowLoopSound, TheRotorIsHeardUntilMutedAndPausedIsStill) {
    constexpr std::uint32_t kSampleRate = 48000;
    // Flight from frame 11; M seen by frames 61 and 121, P by 201 and 261.
    std::vector<ScriptedInput> script(320);
    script[10] = held({Key::Enter});
    script[60] = held({Key::M});
    script[120] = held({Key::M});
    script[200] = held({Key::P});
    script[260] = held({Key::P});
    script.push_back(close_box());
    LoopRun run = run_loop(make_context(), ScriptedWindow::replay(script), {}, std::nullopt, kSampleRate);
    ASSERT_TRUE(run.status);
    const std::vector<float>& sound = run.record.audio;
    const std::vector<std::size_t>& by = run.record.audio_by_update;
    // The samples queued by frames [first, last].
    auto made = [&](int first, int last) {
        const std::size_t from = first == 0 ? 0 : by.at(static_cast<std::size_t>(first - 1));
        return std::span(sound).subspan(from, by.at(static_cast<std::size_t>(last)) - from);
    };
    // A tenth of a second is queued ahead, then what each frame plays.
    EXPECT_EQ(by.at(0), kSampleRate / 10);
    EXPECT_EQ(by.at(1), kSampleRate / 10 + kSampleRate / 60);
    EXPECT_GT(peak(made(0, 10)), 0.05f) << "the rotor turns on the briefing";
    EXPECT_GT(peak(made(11, 60)), 0.05f);
    // Muted: nothing is queued, the device plays silence.
    EXPECT_EQ(by.at(120), by.at(60));
    EXPECT_GT(peak(made(121, 200)), 0.05f);
    // Paused: the rotor stands still and is silent.
    EXPECT_EQ(peak(made(201, 260)), 0.0f);
    EXPECT_GT(made(201, 260).size(), 0u);
    EXPECT_GT(peak(made(261, 300)), 0.05f);
}

TEST(WindowLoopSound, NoSoundDeviceNoSoundAndNoError) {
    LoopRun run = run_script(make_context(), {held({Key::Enter}), held({Key::M}), {}, close_box()});
    EXPECT_TRUE(run.status);
    EXPECT_TRUE(run.record.audio.empty());
}

TEST(WindowLoopSettings, KeysVolumeMuteAndFullscreenComeFromTheSettings) {
    constexpr std::uint32_t kSampleRate = 48000;
    PlayerSetup setup;
    setup.settings.keys[static_cast<std::size_t>(Action::Forward)] = key_code("Z");
    setup.settings.keys[static_cast<std::size_t>(Action::Mute)] = key_code("F9");
    setup.settings.fullscreen = true;
    setup.settings.muted = true;
    std::vector<std::pair<bool, bool>> remembered;
    setup.remember = [&](bool muted, bool fullscreen) -> Status {
        remembered.emplace_back(muted, fullscreen);
        return {};
    };
    std::vector<ScriptedInput> script(10);
    script[3] = held({Key::M});    // the mute action's key, wherever it is bound
    script[6] = held({Key::F11});
    script.push_back(close_box());
    test::SteppingClock clock(kFrameNs);
    ScriptedWindow::Record record;
    record.audio_rate = kSampleRate;
    FlightContext context = make_context();
    WindowFactory factory = [&](const std::string&, std::uint32_t, std::uint32_t)
        -> TextResult<std::unique_ptr<FrameWindow>> {
        return std::make_unique<ScriptedWindow>(ScriptedWindow::replay(script), record, nullptr, std::nullopt);
    };
    ASSERT_TRUE(run_window(context, factory, clock, setup));

    EXPECT_EQ(record.bindings, (std::vector<std::pair<Key, std::uint16_t>>{{Key::W, 29}, {Key::M, 66}}));
    EXPECT_EQ(record.fullscreen_switches, (std::vector<bool>{true, false}));
    // Muted from the start: nothing until M (seen by frame 4) turns the sound on.
    EXPECT_EQ(record.audio_by_update.at(3), 0u);
    EXPECT_GT(record.audio_by_update.at(4), 0u);
    // Each change is handed back to be remembered.
    EXPECT_EQ(remembered, (std::vector<std::pair<bool, bool>>{{false, true}, {false, false}}));
}

TEST(WindowLoopSettings, VolumeScalesTheSound) {
    auto sound_at = [](std::uint32_t volume) {
        PlayerSetup setup;
        setup.settings.volume = volume;
        test::SteppingClock clock(kFrameNs);
        ScriptedWindow::Record record;
        record.audio_rate = 48000;
        FlightContext context = make_context();
        WindowFactory factory = [&](const std::string&, std::uint32_t, std::uint32_t)
            -> TextResult<std::unique_ptr<FrameWindow>> {
            return std::make_unique<ScriptedWindow>(ScriptedWindow::replay({{}, {}, close_box()}), record, nullptr,
                                                    std::nullopt);
        };
        EXPECT_TRUE(run_window(context, factory, clock, setup));
        return record.audio;
    };
    const std::vector<float> full = sound_at(100), quarter = sound_at(25), none = sound_at(0);
    ASSERT_EQ(full.size(), quarter.size());
    for (std::size_t i = 0; i < full.size(); ++i) ASSERT_FLOAT_EQ(quarter[i], 0.25f * full[i]) << i;
    EXPECT_EQ(peak(none), 0.0f);
    EXPECT_GT(peak(full), 0.05f);
}

// The frames `kept` of a run with these settings.
std::map<int, Framebuffer> frames_with(const PlayerSetup& setup, std::vector<ScriptedInput> script,
                                       const std::set<int>& kept) {
    std::map<int, Framebuffer> frames;
    LoopRun run = run_loop(
        make_context(), ScriptedWindow::replay(std::move(script)),
        [&](int n, const FlightContext& c) {
            if (kept.contains(n)) frames.emplace(n, c.framebuffer);
        },
        std::nullopt, 0, setup);
    EXPECT_TRUE(run.status);
    EXPECT_EQ(frames.size(), kept.size());
    return frames;
}

// Whether the frame already shows what `draw` paints: painting it again
// changes nothing.
bool shows(const Framebuffer& frame, const std::function<void(Framebuffer&)>& draw) {
    Framebuffer again = frame;
    draw(again);
    return again.pixels == frame.pixels;
}

auto note_of(std::vector<std::string_view> lines) {
    return [lines](Framebuffer& f) {
        draw_overlay_panel(f, 1, lines, OverlayPlace::BottomLeft);
    };
}

TEST(WindowLoopSettings, EveryTextNamesTheKeysBoundNow) {
    PlayerSetup setup;
    setup.settings = parse_settings("[keys]\npause = Tab\nforward = Z\nleft = Q\nmute = F9\nhelp = F5\n").settings;
    // The scripted window does not rebind: the loop's keys stand for the
    // actions, wherever they are bound.
    std::vector<ScriptedInput> script(12);
    script[0] = held({Key::Enter});
    script[3] = held({Key::P});
    script[6] = held({Key::M});
    script[9] = held({Key::F1});
    script.push_back(close_box());
    const auto frames = frames_with(setup, script, {2, 5, 8, 11});

    auto hud_line = [](std::string_view line) {
        return [line](Framebuffer& f) { draw_text(f, 8, 44, 1, line); };
    };
    EXPECT_TRUE(shows(frames.at(2), hud_line("ESPACO SUBIR | SHIFT DESCER | ZQSD VOAR | V CAMERA | R REINICIAR")));
    EXPECT_FALSE(shows(frames.at(2), hud_line(kHudControlsLine)));
    // The pause panel from frame 4, the sound note from frame 7.
    const std::vector<std::string_view> pause{"PAUSADO", "TAB: CONTINUAR O VOO"};
    EXPECT_TRUE(shows(frames.at(5), [&](Framebuffer& f) { draw_overlay_panel(f, 1, pause, OverlayPlace::Centre); }));
    EXPECT_TRUE(shows(frames.at(8), note_of({"SOM DESLIGADO", "F9: LIGAR OU DESLIGAR"})));
    const KeyTexts texts(key_names(setup.settings));
    EXPECT_EQ(texts.help()[0], "AJUDA - CONTROLES                 F5: FECHAR");
    EXPECT_TRUE(shows(frames.at(11), [&](Framebuffer& f) {
        draw_overlay_panel(f, 1, texts.help(), OverlayPlace::Centre);
    }));

    // Keys set to their usual keys change no text: the frames are those of
    // a run without settings.
    PlayerSetup usual;
    usual.settings = parse_settings("[keys]\npause = P\nforward = W\nmute = M\nhelp = F1\n").settings;
    std::set<int> every;
    for (int n = 0; n < static_cast<int>(script.size()); ++n) every.insert(n);
    const auto plain = frames_with({}, script, every), same = frames_with(usual, script, every);
    for (int n : every) EXPECT_TRUE(plain.at(n).pixels == same.at(n).pixels) << n;
    EXPECT_TRUE(shows(plain.at(5), [&](Framebuffer& f) { draw_overlay_panel(f, 1, kPauseLines, OverlayPlace::Centre); }));
}

TEST(WindowLoopSettings, ARememberedMuteIsNotedAtTheStart) {
    PlayerSetup muted;
    muted.settings.muted = true;
    std::vector<ScriptedInput> script(130);
    script.push_back(close_box());
    const auto frames = frames_with(muted, script, {0, 118, 120}), plain = frames_with({}, script, {0, 120});
    const auto note = note_of({"SOM DESLIGADO", "M: LIGAR OU DESLIGAR"});
    // Two seconds from the window's opening; frame n reads the clock n + 1
    // frames later.
    EXPECT_TRUE(shows(frames.at(0), note));
    EXPECT_TRUE(shows(frames.at(118), note));
    EXPECT_FALSE(shows(frames.at(120), note));
    EXPECT_TRUE(frames.at(120).pixels == plain.at(120).pixels);
    EXPECT_FALSE(shows(plain.at(0), note));
}

TEST(WindowLoopSettings, ProblemsWithTheFileAreNotedForSixSeconds) {
    const std::string file = "/home/a-user-with-a-rather-longer-name-still/.config/varnholt3-mvp/settings.ini";
    PlayerSetup setup;
    setup.warnings = {file + ":3: unknown key name \"Foo\"; line skipped",
                      file + ":5: the volume is a whole number from 0 to 100; line skipped",
                      file + ":9: not a setting, a [section] or a comment; line skipped"};
    setup.settings.muted = true;
    std::vector<ScriptedInput> script(362);
    script.push_back(close_box());
    const auto frames = frames_with(setup, script, {0, 358, 360});
    // The first problem, its path shortened in the middle, and how many more.
    const std::vector<std::string> lines =
        fit_note(std::vector<std::string_view>{"CONFIGURACAO COM PROBLEMAS:", setup.warnings[0], "+2", "SOM DESLIGADO"},
                 overlay_columns(640, 1, OverlayPlace::BottomLeft));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "CONFIGURACAO COM PROBLEMAS:",
                         "/home/a-user-with-a-rat...name-still/.config/varnholt3-mvp/settings.ini:3:",
                         "unknown key name \"Foo\"; line skipped",
                         "+2",
                         "SOM DESLIGADO",
                     }));
    const auto note = note_of({lines.begin(), lines.end()});
    EXPECT_TRUE(shows(frames.at(0), note));
    EXPECT_TRUE(shows(frames.at(358), note));
    EXPECT_FALSE(shows(frames.at(360), note));
}

TEST(WindowLoopSettings, AFailureToRememberIsNotedAndFitsTheFrame) {
    PlayerSetup setup;
    const std::string why = "/home/someone/.config/varnholt3-mvp/" + std::string(100, 'd') +
                            "/settings.ini: would grow past 64 KiB; the file is left as it is";
    setup.remember = [&](bool, bool) -> Status { return std::unexpected(why); };
    std::vector<ScriptedInput> script(6);
    script[2] = held({Key::M});
    script.push_back(close_box());
    const auto frames = frames_with(setup, script, {3});
    const std::vector<std::string> lines =
        fit_note(std::vector<std::string_view>{"FALHA AO SALVAR A CONFIGURACAO:", why},
                 overlay_columns(640, 1, OverlayPlace::BottomLeft));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "FALHA AO SALVAR A CONFIGURACAO:",
                         "/home/someone/.config/v...dddddddddddddddddddddddddddddddddd/settings.ini:",
                         "would grow past 64 KiB; the file is left as it is",
                     }));
    EXPECT_TRUE(shows(frames.at(3), note_of({lines.begin(), lines.end()})));
}

TEST(WindowLoopSound, AConfirmedMarkerChimesAndTheEndHasAFanfare) {
    struct Case {
        const char* what;
        bool marker, completed;
        float heard_after;  // seconds the sound lasts at least
    } cases[] = {
        {"nothing happened", false, false, 0.0f},
        {"a marker", true, false, 0.4f},
        {"the end", true, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedWindow::Record record;
        record.audio_rate = 48000;
        ScriptedWindow window(ScriptedWindow::replay({}), record, nullptr, std::nullopt);
        PlayerControls player(nullptr, record.audio_rate, 75);
        player.flight_progress(c.marker, c.completed);
        // The rotor stands still: only the chime or fanfare can be heard.
        for (int frame = 0; frame < 90; ++frame) {
            player.play_sound(window, 0.0f, 0.0f);
            ASSERT_TRUE(window.update({}, 0, 0, 0));
        }
        const std::size_t heard_until = static_cast<std::size_t>(c.heard_after * 48000.0f);
        ASSERT_GT(record.audio.size(), heard_until + 4800);
        if (c.heard_after == 0.0f) {
            EXPECT_EQ(peak(record.audio), 0.0f);
        } else {
            EXPECT_GT(peak(std::span(record.audio).subspan(0, 4800)), 0.05f);
            EXPECT_GT(peak(std::span(record.audio).subspan(heard_until - 4800, 4800)), 0.0f);
        }
    }
}

}  // namespace
}  // namespace vh
