#pragma once

#include <cstdint>
#include <optional>

#include "app/flight_context.hpp"
#include "app/player_controls.hpp"
#include "app/player_files.hpp"
#include "app/settings.hpp"
#include "app/training_aids.hpp"
#include "app/window.hpp"
#include "core/result.hpp"

namespace vh {

// The interactive flight, one frame at a time: the briefing, flight and
// completion screens, the flight keys or the autopilot, the camera, the
// training, the player's controls and the sound. The front end owns the
// loop: it calls frame() once per displayed frame with its clock's instant,
// and paces the frames as it likes (the desktop sleeps to sixty frames a
// second, a browser draws on its animation frames).
class FlightSession {
public:
    // `now_ns` is the instant the window opened, when the flight clock
    // starts. `files` keeps screenshots (none: they cannot be taken).
    // `stopwatch` times the drawing and the presenting for the frame
    // statistics, apart from the flight's clock, so that measuring never
    // moves the flight's time.
    FlightSession(FlightContext& context, FrameWindow& window, const PlayerSetup& setup, PlayerFiles* files,
                  Clock& stopwatch, std::int64_t now_ns);

    // The session goes on while the window is open and Escape is not held.
    bool running() const;

    // One frame at `now_ns`: reads the input of the window's last update,
    // moves between the screens, steps the flight and the training, turns
    // the camera and the rotor, draws the frame with its overlays and hands
    // it to the window, whose update gathers the next frame's input. The
    // error is a training tick's or the window's.
    Status frame(std::int64_t now_ns);

    const TrainingAids& aids() const { return aids_; }

    // Goes on from the flight as the context holds it now, without the
    // briefing: the flight has been going for `flown_seconds` at `now_ns`.
    // A replay hands the controls over this way.
    void take_over(std::int64_t now_ns, float flown_seconds);

private:
    void restart(std::int64_t now_ns, std::optional<std::size_t> course = std::nullopt);
    // Flies the course from now on: its route and a new training.
    void take_course(std::size_t course);
    // A note of the aids, if any, shown as every note is.
    void show_aids_note(std::int64_t now_ns);
    FlightInput control_input(std::int64_t now_ns) const;

    FlightContext& context_;
    FrameWindow& window_;
    Clock& stopwatch_;
    PlayerControls player_;
    TrainingAids aids_;
    std::int64_t flight_clock_;     // when the current flight began
    std::int64_t previous_frame_;   // the previous frame's instant
    bool briefing_ = true;
    float rotor_phase_ = 0.0f;
    bool dragging_ = false;
    std::optional<PointerPosition> last_pointer_;
};

}  // namespace vh
