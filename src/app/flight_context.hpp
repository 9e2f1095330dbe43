#pragma once

#include <cstdint>
#include <memory>

#include "app/flight_recorder.hpp"
#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "formats/aircraft_model.hpp"
#include "render/frame.hpp"
#include "training/route.hpp"
#include "training/training.hpp"
#include "training/training_flight.hpp"
#include "world/terrain.hpp"

namespace vh {

// Everything a flight owns, built once at start-up. The training refers to
// the route's rules, so the route is held where it never moves.
struct FlightContext {
    Terrain terrain;
    std::unique_ptr<const TrainingRoute> route;
    AircraftModel aircraft;
    FlightState flight;
    TrainingState training;
    Framebuffer framebuffer;
    std::uint32_t text_scale = 1;
    CameraOrbit orbit;
    bool chase_view = true;
    bool demo = false;
    // Records every simulated step when --record is given.
    FlightRecorder* recorder = nullptr;
    // The route file's fingerprint (TrainingFlight::route_digest).
    std::uint64_t route_digest = 0;
};

// The context of a training flight as it starts, with a framebuffer of
// `width` x `height` pixels (text grows with it: twice the font's size at
// 1280 pixels across), the view chosen and the autopilot flying or not.
// Every front end starts its flights here.
FlightContext make_flight_context(TrainingFlight loaded, std::uint32_t width, std::uint32_t height, bool chase_view,
                                  bool demo);

// Draws the flight's view and HUD into the context's framebuffer: the chase
// view with the helicopter (its rotors at `rotor_phase`) when it is chosen,
// the cockpit view otherwise; then the screen panel, if any. `hints` are the
// HUD's lines naming the keys.
void draw_flight_frame(FlightContext& context, float rotor_phase, ScreenPanel panel = ScreenPanel::None,
                       std::span<const std::string_view> hints = kHudHintLines);

}  // namespace vh
