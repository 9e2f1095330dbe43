/*
 * Runs one interactive flight as a frame loop. Each frame reads the loop's clock once and uses
 * that time throughout: player controls and restart keys come first, then the view, then a step of
 * flight, training and recording, and last sound, drawing and presenting. Two times carry over
 * between frames: the start that flight seconds are counted from, and the previous frame, which
 * gives the step length. The flight state lives in the context and outlasts the window.
 */
#include "app/window_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/player_controls.hpp"
#include "app/screenshot.hpp"
#include "core/numeric.hpp"
#include "flight/flight.hpp"
#include "render/frame.hpp"
#include "render/overlay.hpp"

namespace vh {
namespace {

FlightInput keys_to_input(const FrameWindow& w) {
    auto down = [&](Key a, Key b) { return w.is_key_down(a) || w.is_key_down(b); };
    return {
        .forward = down(Key::W, Key::Up),
        .brake = down(Key::S, Key::Down),
        .turn_left = down(Key::A, Key::Left),
        .turn_right = down(Key::D, Key::Right),
        .climb = w.is_key_down(Key::Space),
        .descend = down(Key::LeftShift, Key::RightShift),
    };
}

// Radians per second.
constexpr float kRotorRate = 24.0f;

// Real time for the frame statistics, apart from the loop's clock, so that
// measuring never moves the flight's time.
std::int64_t stopwatch_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock) {
    return run_window(context, create_window, clock, PlayerSetup{});
}

Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup) {
    const std::uint32_t width = context.framebuffer.width;
    const std::uint32_t height = context.framebuffer.height;
    // The window goes away when the loop ends, before the context does.
    std::unique_ptr<FrameWindow> window = VH_TRY_WITH(
        create_window(kWindowTitle, std::min<std::uint32_t>(width, 1280), std::min<std::uint32_t>(height, 720)),
        prefixed("Erro ao abrir a janela"));
    window->set_target_frame_rate(kFramesPerSecond);

    std::int64_t flight_clock = clock.now_ns();
    std::int64_t previous_frame = flight_clock;
    bool briefing = true;
    float rotor_phase = 0.0f;
    bool dragging = false;
    std::optional<PointerPosition> last_pointer;
    PlayerControls player(screenshot_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")), window->audio_rate(),
                          overlay_columns(width, context.text_scale, OverlayPlace::BottomLeft));
    player.apply(setup, *window, flight_clock);

    // The flight is placed before the training state is rebuilt from it. previous_frame is left
    // alone, so the next step is still one frame long.
    auto restart = [&](std::int64_t now) {
        context.flight = place_at_start(context.terrain);
        context.training = TrainingState(*context.route, context.flight);
        briefing = true;
        flight_clock = now;
        player.resume();
        if (context.recorder) context.recorder->restart();
    };

    while (window->is_open() && !window->is_key_down(Key::Escape)) {
        const std::int64_t now = clock.now_ns();
        const bool completed = context.flight.completed;
        player.read_input(*window, !briefing && !completed, now);

        if (window->was_key_pressed(Key::R)) {
            restart(now);
        } else if (window->was_key_pressed(Key::Enter) && !PlayerControls::alt_down(*window)) {
            if (completed) {
                restart(now);
            } else if (briefing) {
                briefing = false;
                flight_clock = now;
            }
        } else if (context.demo && briefing && seconds_between(flight_clock, now) >= 2.0f) {
            // While the briefing shows, flight_clock marks its start; resetting it makes flight
            // time begin at zero. A demo briefing begun at 10 s ends at 12 s, and the autopilot
            // then gets 0 s, not 2.
            briefing = false;
            flight_clock = now;
        }

        if (window->was_key_pressed(Key::V)) context.chase_view = !context.chase_view;

        const FlightInput input = context.demo ? autopilot(context.flight, context.training.landing_leg(),
                                                           seconds_between(flight_clock, now))
                                               : keys_to_input(*window);
        const float dt = seconds_between(previous_frame, now);

        if (context.chase_view) {
            update_orbit_keys(context.orbit, window->is_key_down(Key::I), window->is_key_down(Key::J),
                              window->is_key_down(Key::K), window->is_key_down(Key::L), dt);
            update_orbit_drag(context.orbit, window->is_right_button_down(), window->pointer(), dragging,
                              last_pointer);
        } else {
            dragging = false;
        }

        // Moving the start along by one frame keeps the elapsed time fixed: with a start of 10 s,
        // a previous frame at 15 s and now at 15.5 s, the start becomes 10.5 s and still 5 s have
        // passed.
        if (player.paused()) {
            // Time spent paused is not flight time.
            flight_clock += now - previous_frame;
        } else {
            if (!briefing && !context.flight.completed) {
                // Kept from before the tick, so that a rise in current() is reported for the very
                // step that caused it.
                const std::uint64_t confirmed = context.training.current();
                step_flight(context.flight, context.terrain, input, dt);
                VH_TRY(context.training.tick(context.flight));
                player.flight_progress(context.training.current() > confirmed, context.flight.completed);
                if (context.recorder) {
                    context.recorder->record(seconds_between(flight_clock, now), context.flight,
                                             context.training.current());
                    // A recording failure is handed to the player controls and the flight goes on,
                    // unlike a failed tick, which ends the loop.
                    if (const auto failure = context.recorder->take_failure()) player.record_failed(*failure, now);
                }
            }
            // The rotor also turns behind the briefing and completion panels and stands still only
            // while paused; a frame of 0.02 s adds 0.48 rad.
            rotor_phase = wrap_angle(rotor_phase + kRotorRate * dt);
        }
        player.play_sound(*window, kRotorRate, context.flight.speed / kMaxSpeed);

        const std::int64_t draw_start = stopwatch_ns();
        const ScreenPanel panel = context.flight.completed ? ScreenPanel::Completion
                                  : briefing               ? ScreenPanel::Briefing
                                                           : ScreenPanel::None;
        draw_flight_frame(context, rotor_phase, panel, player.hud_hints());
        player.draw_overlays(context.framebuffer, context.text_scale, now);
        player.take_screenshot(*window, context.framebuffer, now);

        const std::int64_t present_start = stopwatch_ns();
        // The status is kept until the statistics and pacing are done, then checked.
        const Status updated = window->update(context.framebuffer.pixels, width, height, width);
        player.stats().add(now, present_start - draw_start, stopwatch_ns() - present_start);
        window->pace();
        VH_TRY(updated);
        // This is the time read at the top of the frame, so the next dt also covers drawing,
        // presenting and pacing. It advances during a pause too, so resuming does not give one
        // long step.
        previous_frame = now;
    }
    return {};
}

}  // namespace vh
