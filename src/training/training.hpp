#pragma once

#include <cstdint>
#include <vector>

#include "core/result.hpp"
#include "flight/flight.hpp"
#include "training/route.hpp"
#include "training/trigger.hpp"

namespace vh {

// A running navigation training. Refers to the route's rules, so the route
// must outlive it; a restart creates a new state.
// How near a waypoint the flight must come to confirm it: horizontal, with
// no wrap around the terrain.
inline constexpr float kConfirmationRadius = 12.0f;

class TrainingState {
public:
    // Fixes the waypoints at the flight's position and puts the marker on
    // the first one. The route must have at least one point.
    TrainingState(const TrainingRoute& route, FlightState& flight);

    // Runs the route's rules once against the flight.
    Status tick(FlightState& flight);

    const std::vector<WorldPoint>& positions() const { return positions_; }
    std::uint64_t current() const { return current_; }
    bool has_landing() const { return has_landing_; }
    // Objectives in all: the waypoints, plus one for the landing.
    std::uint64_t objective_total() const { return positions_.size() + (has_landing_ ? 1 : 0); }
    // Only the landing remains.
    bool landing_leg() const { return has_landing_ && current_ == positions_.size(); }

private:
    friend class TrainingHandler;
    TriggerEngine engine_;
    std::vector<WorldPoint> positions_;
    std::uint64_t current_ = 0;
    bool has_landing_ = false;
};

}  // namespace vh
