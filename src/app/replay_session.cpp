/*
 * Plays a recorded flight by turning elapsed time into a position in the record and writing that
 * moment into the shared FlightContext, which the drawing then reads. A frame takes the keys
 * first, moves the position, calls show, and only then draws and presents, so the picture already
 * reflects the keys just pressed. Once flight_ holds a session, running and frame pass straight to
 * it and the replay's own clock stands still.
 */
#include "app/replay_session.hpp"

#include <algorithm>
#include <cmath>

#include "core/numeric.hpp"
#include "flight/flight.hpp"
#include "render/overlay.hpp"
#include "render/replay_bar.hpp"
#include "training/confirmed_training.hpp"

namespace vh {
namespace {

// Radians per second of replayed time, as in flight.
constexpr float kReplayRotorRate = 24.0f;

}  // namespace

ReplaySession::ReplaySession(FlightContext& context, FrameWindow& window, const PlayerSetup& setup,
                             PlayerFiles* files, Clock& stopwatch, std::int64_t now_ns, FlightReplay replay)
    : context_(context),
      window_(window),
      stopwatch_(stopwatch),
      setup_(setup),
      files_(files),
      player_(files, window.audio_rate(),
              overlay_columns(context.framebuffer.width, context.text_scale, OverlayPlace::BottomLeft)),
      replay_(std::move(replay)),
      start_(place_at_start(context.terrain)),
      previous_frame_(now_ns) {
    player_.apply(setup, window_, now_ns);
    // shown_objective_ is still empty here, so this first call builds the training whatever the
    // objective is.
    show(0.0f);
}

bool ReplaySession::running() const {
    if (flight_) return flight_->running();
    return window_.is_open() && !window_.is_key_down(Key::Escape);
}

void ReplaySession::show(float time) {
    const ReplayMoment m = replay_.at(time, static_cast<float>(context_.terrain.width()),
                                      static_cast<float>(context_.terrain.height()));
    FlightState& f = context_.flight;
    f.x = m.sample.x;
    f.z = m.sample.z;
    f.altitude = m.sample.altitude;
    f.heading = m.sample.heading;
    f.speed = m.speed;
    // The record's altitude is measured from the ground: over ground at 12, an altitude of 30
    // gives y = 42.
    f.y = context_.terrain.sample(f.x, f.z).height + f.altitude;
    attempt_time_ = m.attempt_time;
    // The training is built again only when the objectives change (a
    // confirmation, a seek, a restart).
    if (shown_objective_ != m.objective) {
        context_.training = confirmed_training(*context_.route, start_, m.objective, f);
        shown_objective_ = m.objective;
    }
}

void ReplaySession::take_over(std::int64_t now_ns) {
    // Sets the context and attempt_time_ for the current position before the flight session is
    // built on them.
    show(position_);
    // The flight's controls keep what the player switched during the replay.
    PlayerSetup setup = setup_;
    setup.warnings.clear();
    setup.settings.fullscreen = player_.fullscreen();
    setup.settings.muted = player_.muted();
    flight_.emplace(context_, window_, setup, files_, stopwatch_, now_ns);
    flight_->take_over(now_ns, attempt_time_);
}

Status ReplaySession::frame(std::int64_t now) {
    if (flight_) return flight_->frame(now);
    player_.read_input(window_, false, now);
    const float dt = seconds_between(previous_frame_, now);
    const float duration = replay_.duration();

    if (window_.was_key_pressed(Key::T)) {
        take_over(now);
        // The flight draws this same frame, so the handover leaves no frame without a picture.
        return flight_->frame(now);
    }
    if (window_.was_key_pressed(Key::Space)) {
        // At the end, Space plays it again from the start.
        if (paused_ && position_ >= duration) {
            position_ = 0;
            paused_ = false;
        } else {
            paused_ = !paused_;
        }
    }
    // Seeks stop at the ends of the record: from 3 s, Left lands on 0. They leave paused_ alone
    // and still show while paused, because show runs every replay frame.
    if (window_.was_key_pressed(Key::Left)) position_ = std::max(0.0f, position_ - kReplaySeek);
    if (window_.was_key_pressed(Key::Right)) position_ = std::min(duration, position_ + kReplaySeek);
    if (window_.was_key_pressed(Key::LeftBracket)) speed_exponent_ = std::max(kReplaySlowest, speed_exponent_ - 1);
    if (window_.was_key_pressed(Key::RightBracket)) speed_exponent_ = std::min(kReplayFastest, speed_exponent_ + 1);
    if (window_.was_key_pressed(Key::Home)) position_ = 0;
    if (window_.was_key_pressed(Key::V)) context_.chase_view = !context_.chase_view;
    turn_camera(context_, window_, dt, drag_);

    // Two to the power of the exponent: -3 gives 0.125, 0 gives 1 and 3 gives 8.
    const float speed = std::ldexp(1.0f, speed_exponent_);
    if (!paused_) {
        position_ += dt * speed;
        // The replay stops at the end of the record.
        if (position_ >= duration) {
            position_ = duration;
            paused_ = true;
        }
        // Scaled like the position, so the rotor turns in step with the replay, and held still
        // while paused.
        rotor_phase_ = wrap_angle(rotor_phase_ + kReplayRotorRate * speed * dt);
    }
    show(position_);
    player_.play_sound(window_, paused_ ? 0.0f : kReplayRotorRate * speed, context_.flight.speed / kMaxSpeed);

    const std::int64_t draw_start = stopwatch_.now_ns();
    // The HUD says when the training was complete; the completion panel,
    // whose keys belong to the flight, would hide the landing.
    draw_flight_frame(context_, rotor_phase_, ScreenPanel::None, kReplayHintLines);
    draw_replay_bar(context_.framebuffer, context_.text_scale,
                    {.duration = duration,
                     .position = position_,
                     .speed_exponent = speed_exponent_,
                     .paused = paused_,
                     .events = replay_.events()});
    player_.draw_overlays(context_.framebuffer, context_.text_scale, now);
    player_.take_screenshot(window_, context_.framebuffer, now);

    VH_TRY(player_.present(window_, context_.framebuffer, stopwatch_, draw_start, now));
    // Time is counted from the last frame presented; a failed present returns before this.
    previous_frame_ = now;
    return {};
}

}  // namespace vh
