#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "flight/flight.hpp"
#include "formats/aircraft_model.hpp"
#include "training/route.hpp"
#include "training/training.hpp"
#include "world/terrain.hpp"

namespace vh {

// A training flight as it starts. The training refers to the route's rules,
// so the route is held where it never moves.
struct TrainingFlight {
    Terrain terrain;
    std::unique_ptr<const TrainingRoute> route;
    AircraftModel aircraft;
    FlightState flight;
    TrainingState training;
    // The route file's bytes (the built-in route's text) as a fingerprint:
    // an edited route is another route.
    std::uint64_t route_digest = 0;
    // Where an unfitting route was allowed: the first of its points (from 1)
    // that lies off the terrain. The training then has no objective to show.
    std::optional<std::size_t> point_off_terrain;
};

// What to do with a route that does not fit the terrain: the flight refuses
// it; a picture of an arbitrary terrain may be drawn without an objective.
enum class UnfittingRoute { Refused, Allowed };

// Loads terrain, route and helicopter from `archive_path` in that order,
// places the helicopter at the start, checks the route against the terrain
// and creates the training. The route is read from `route_path`, or is the
// built-in one when none is given. The first failure is the result; a
// route with a point off the terrain is one unless `unfitting` allows it.
TextResult<TrainingFlight> load_training_flight(const std::string& archive_path,
                                                const std::optional<std::string>& route_path,
                                                UnfittingRoute unfitting = UnfittingRoute::Refused);

}  // namespace vh
