#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/camera_input.hpp"
#include "app/flight_context.hpp"
#include "app/flight_session.hpp"
#include "app/player_controls.hpp"
#include "app/player_files.hpp"
#include "app/settings.hpp"
#include "app/window.hpp"
#include "core/result.hpp"
#include "training/flight_replay.hpp"

namespace vh {

// The replay's hints, in place of the flight's under the gauges.
inline constexpr std::array<std::string_view, 2> kReplayHintLines{
    "ESPACO PAUSA | SETAS 5 S | [ ] VELOCIDADE | HOME INICIO",
    "T ASSUMIR O CONTROLE | V CAMERA | IJKL OU BOTAO DIREITO",
};

// The replay's speeds: 1/8 to 8 times, halved and doubled.
inline constexpr int kReplaySlowest = -3;
inline constexpr int kReplayFastest = 3;
// Left and Right seek this far.
inline constexpr float kReplaySeek = 5.0f;

// A recorded flight watched again, one frame at a time like the flight:
// the helicopter where the record had it (between its rows), the route's
// marker and the HUD as they were, and a time bar with the record's
// events. Space pauses, Left and Right seek, [ and ] halve and double the
// speed, Home starts again, the camera turns as in flight, and T hands the
// controls over: a normal flight goes on from that moment, on the same
// route with the objectives the record had confirmed by then.
class ReplaySession {
public:
    // The context holds the route and terrain the record was flown on (the
    // front end checks the record's fingerprints); `replay` holds at least
    // one row. The replay begins at its start, playing at normal speed.
    ReplaySession(FlightContext& context, FrameWindow& window, const PlayerSetup& setup, PlayerFiles* files,
                  Clock& stopwatch, std::int64_t now_ns, FlightReplay replay);

    // Goes on while the window is open and Escape is not held.
    bool running() const;

    // One frame at `now_ns`: the keys of the window's last update, the
    // replay's clock moved on, the flight of that moment drawn with the time
    // bar and handed to the window; after T, a frame of the flight.
    Status frame(std::int64_t now_ns);

    // Where the replay stands, in seconds from its start.
    float position() const { return position_; }
    bool paused() const { return paused_; }
    int speed_exponent() const { return speed_exponent_; }
    // T was pressed: the flight goes on under the player's controls.
    bool taken_over() const { return flight_.has_value(); }

private:
    // Puts the context's flight and training where the record had them.
    void show(float time);
    void take_over(std::int64_t now_ns);

    FlightContext& context_;
    FrameWindow& window_;
    Clock& stopwatch_;
    PlayerSetup setup_;
    PlayerFiles* files_;
    PlayerControls player_;
    FlightReplay replay_;
    FlightState start_;  // where every attempt began
    float position_ = 0;
    float attempt_time_ = 0;  // the flight time of the moment shown
    bool paused_ = false;
    int speed_exponent_ = 0;
    std::optional<std::uint64_t> shown_objective_;  // the training in the context is built for it
    float rotor_phase_ = 0;
    CameraDrag drag_;
    std::int64_t previous_frame_;
    std::optional<FlightSession> flight_;
};

}  // namespace vh
