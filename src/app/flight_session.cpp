/*
 * Runs a flight frame by frame: player and course input, restarts, one simulation step, sound,
 * drawing and presentation. The context holds the flight, training and route that these steps
 * share. Elapsed time is not counted up but measured from `flight_clock_`, so starting, pausing
 * and taking over a flight all work by moving that origin. `previous_frame_` gives the length of
 * each step.
 */
#include "app/flight_session.hpp"

#include "core/digest.hpp"
#include "core/numeric.hpp"
#include "flight/flight.hpp"
#include "render/frame.hpp"
#include "render/overlay.hpp"

namespace vh {
namespace {

// Reads held keys, not presses, so an input lasts as long as its key is down. Opposite keys held
// together are both passed on.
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

}  // namespace

FlightSession::FlightSession(FlightContext& context, FrameWindow& window, const PlayerSetup& setup,
                             PlayerFiles* files, Clock& stopwatch, std::int64_t now_ns)
    : context_(context),
      window_(window),
      stopwatch_(stopwatch),
      player_(files, window.audio_rate(),
              overlay_columns(context.framebuffer.width, context.text_scale, OverlayPlace::BottomLeft)),
      aids_(context, setup, files, !context.demo),
      flight_clock_(now_ns),
      previous_frame_(now_ns) {
    player_.apply(setup, window_, now_ns);
    // The course the player last chose is flown from the start.
    if (const auto course = aids_.remembered_course()) {
        // The route and training must be in the context before the aids restart from it.
        take_course(*course);
        aids_.restart(context_, course);
    }
    show_aids_note(now_ns);
}

void FlightSession::show_aids_note(std::int64_t now_ns) {
    if (const auto note = aids_.take_note()) {
        // The views borrow the text of `note`, which has to live until the call below returns.
        const std::vector<std::string_view> lines(note->begin(), note->end());
        player_.show_note(lines, now_ns);
    }
}

// `course` must be a valid index into the aids' list; it is not checked here. The new training is
// built on the new route before the assignment to `context_.route` destroys the old one, so the
// training never refers to a freed route.
void FlightSession::take_course(std::size_t course) {
    const Course& c = aids_.courses().courses[course];
    auto route = c.route();
    context_.flight = place_at_start(context_.terrain);
    context_.training = TrainingState(*route, context_.flight);
    context_.route = std::move(route);
    context_.route_digest = Digest().add(c.bytes).value();
}

bool FlightSession::running() const { return window_.is_open() && !window_.is_key_down(Key::Escape); }

// Without a course the current route is kept and only the flight and training are renewed. The
// session returns to the briefing, and the recorder is told so that its next row is marked as a
// restart.
void FlightSession::restart(std::int64_t now_ns, std::optional<std::size_t> course) {
    if (course) take_course(*course);
    context_.flight = place_at_start(context_.terrain);
    context_.training = TrainingState(*context_.route, context_.flight);
    briefing_ = true;
    flight_clock_ = now_ns;
    player_.resume();
    if (context_.recorder) context_.recorder->restart();
    aids_.restart(context_, course);
}

// Skips the briefing and sets the clock back by the time already flown: with 2.5 seconds it lies
// 2,500,000,000 ns before `now_ns`, so elapsed time reads 2.5.
void FlightSession::take_over(std::int64_t now_ns, float flown_seconds) {
    briefing_ = false;
    flight_clock_ = now_ns - static_cast<std::int64_t>(static_cast<double>(flown_seconds) * 1e9);
    previous_frame_ = now_ns;
}

FlightInput FlightSession::control_input(std::int64_t now_ns) const {
    if (!context_.demo) return keys_to_input(window_);
    return autopilot(context_.flight, context_.training.landing_leg(), seconds_between(flight_clock_, now_ns));
}

Status FlightSession::frame(std::int64_t now) {
    // Taken before any restart below, so Enter is judged by the state the player saw on the last
    // frame.
    const bool completed = context_.flight.completed;
    player_.read_input(window_, !briefing_ && !completed, now);
    const std::optional<std::size_t> course = aids_.read_input(window_, briefing_ && !completed);

    // One action at most is taken per frame: a chosen course comes before R, and R before Enter.
    if (course) {
        // Another course replaces the route and starts its training afresh.
        restart(now, course);
    } else if (window_.was_key_pressed(Key::R)) {
        restart(now);
    } else if (window_.was_key_pressed(Key::Enter) && !PlayerControls::alt_down(window_)) {
        if (completed) {
            restart(now);
        } else if (briefing_) {
            briefing_ = false;
            flight_clock_ = now;
        }
    } else if (context_.demo && briefing_ && seconds_between(flight_clock_, now) >= 2.0f) {
        // Until here the clock measured the demo's two seconds of briefing; it is reset so that
        // flight time starts at 0.
        briefing_ = false;
        flight_clock_ = now;
    }

    if (window_.was_key_pressed(Key::V)) context_.chase_view = !context_.chase_view;

    const FlightInput input = control_input(now);
    const float dt = seconds_between(previous_frame_, now);

    if (context_.chase_view) {
        const OrbitKeys keys{
            .up = window_.is_key_down(Key::I),
            .left = window_.is_key_down(Key::J),
            .down = window_.is_key_down(Key::K),
            .right = window_.is_key_down(Key::L),
        };
        update_orbit_keys(context_.orbit, keys, dt);
        update_orbit_drag(context_.orbit, window_.is_right_button_down(), window_.pointer(), dragging_,
                          last_pointer_);
    } else {
        // Keeps a drag from still being marked as under way when the chase view comes back.
        dragging_ = false;
    }

    // Shifting the origin by the whole frame freezes elapsed time: if it read 10 s on the previous
    // frame, a paused frame of 0.02 s moves both ends and it still reads 10 s.
    if (player_.paused()) {
        // Time spent paused is not flight time.
        flight_clock_ += now - previous_frame_;
    } else {
        if (!briefing_ && !context_.flight.completed) {
            // Kept from before the step, to tell whether this tick confirms an objective.
            const std::uint64_t confirmed = context_.training.current();
            step_flight(context_.flight, context_.terrain, input, dt);
            // Ticked after the step so that the training judges the new position. An error leaves
            // the frame here, before anything is drawn.
            VH_TRY(context_.training.tick(context_.flight));
            player_.flight_progress(context_.training.current() > confirmed, context_.flight.completed);
            aids_.flight_step(context_, seconds_between(flight_clock_, now), now);
            // Recorded after the tick, so the row includes what this step confirmed.
            if (context_.recorder) {
                context_.recorder->record(seconds_between(flight_clock_, now), context_.flight,
                                          context_.training.current());
                if (const auto failure = context_.recorder->take_failure()) player_.record_failed(*failure, now);
            }
        }
        // The rotor also turns during the briefing and after completion, but stops while paused. A
        // 0.02 s frame adds 0.48 radians.
        rotor_phase_ = wrap_angle(rotor_phase_ + kRotorRate * dt);
    }
    player_.play_sound(window_, kRotorRate, context_.flight.speed / kMaxSpeed);

    const std::int64_t draw_start = stopwatch_.now_ns();
    // Read after the step, so the completion panel appears on the very frame that completes the
    // flight.
    const ScreenPanel panel = context_.flight.completed ? ScreenPanel::Completion
                              : briefing_               ? ScreenPanel::Briefing
                                                        : ScreenPanel::None;
    show_aids_note(now);
    if (aids_.shown(panel)) {
        aids_.draw(context_, rotor_phase_, panel, player_.hud_hints(), seconds_between(flight_clock_, now), now);
    } else {
        draw_flight_frame(context_, rotor_phase_, panel, player_.hud_hints());
    }
    player_.draw_overlays(context_.framebuffer, context_.text_scale, now);
    player_.take_screenshot(window_, context_.framebuffer, now);

    VH_TRY(player_.present(window_, context_.framebuffer, stopwatch_, draw_start, now));
    // Updated last, because both the step's length and the paused shift above measure from the
    // previous frame.
    previous_frame_ = now;
    return {};
}

}  // namespace vh
