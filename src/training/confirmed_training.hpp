#pragma once

#include <cstdint>

#include "flight/flight.hpp"
#include "training/route.hpp"
#include "training/training.hpp"

namespace vh {

// The training of `route` as it stands once its first `objectives`
// objectives are confirmed: created at `start` (where the flight began, as
// TrainingState::new takes it) and confirmed one by one by its own rules,
// each with the flight put where and how they ask. The marker and the
// completed flag of that moment are written into `flight`. Confirmations
// past the route's objectives are not made.
TrainingState confirmed_training(const TrainingRoute& route, const FlightState& start, std::uint64_t objectives,
                                 FlightState& flight);

}  // namespace vh
