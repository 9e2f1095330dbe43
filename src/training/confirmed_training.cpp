#include "training/confirmed_training.hpp"

namespace vh {

TrainingState confirmed_training(const TrainingRoute& route, const FlightState& start, std::uint64_t objectives,
                                 FlightState& flight) {
    FlightState probe = start;
    TrainingState training(route, probe);
    while (training.current() < objectives && !probe.completed) {
        const std::uint64_t before = training.current();
        const auto& positions = training.positions();
        const bool landing = training.landing_leg();
        // Over the marker in the air for a waypoint, stopped on the ground
        // beside the last one for the landing.
        const WorldPoint& p = positions[landing ? positions.size() - 1 : before];
        probe.x = p.x;
        probe.z = p.z;
        probe.speed = 0;
        probe.altitude = landing ? kMinAltitude : 10.0f;
        if (!training.tick(probe) || training.current() == before) break;
    }
    flight.target_x = probe.target_x;
    flight.target_z = probe.target_z;
    flight.completed = probe.completed;
    return training;
}

}  // namespace vh
