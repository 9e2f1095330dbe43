#include "training/training.hpp"

#include <cmath>
#include <string>

namespace vh {

namespace {


const std::string kMissingPosition = "missing training objective position";

bool within_radius(const FlightState& flight, const WorldPoint& p) {
    return std::hypot(flight.x - p.x, flight.z - p.z) <= kConfirmationRadius;
}

}  // namespace

// Gives the training's four words their meaning for one tick: the conditions
// "reached" and "landed", the actions "advance" and "finish". Actions take
// effect at once, so later rules of the same tick see them.
class TrainingHandler final : public TriggerHandler {
public:
    TrainingHandler(TrainingState& training, FlightState& flight) : training_(training), flight_(flight) {}

    TextResult<bool> condition(const TriggerOpcode& opcode) override {
        const std::uint64_t w = VH_TRY(waypoint(opcode));
        // Only the current objective can hold, so a marker passed out of
        // order is ignored.
        if (w != training_.current_) return false;
        const auto& positions = training_.positions_;
        const std::uint64_t n = positions.size();
        if (opcode.name == "landed" && training_.has_landing_ && w == n) {
            if (n == 0) return std::unexpected(kMissingPosition);
            // Landed: resting on the ground at the last waypoint.
            return flight_.altitude <= kMinAltitude && flight_.speed == 0.0f && within_radius(flight_, positions[n - 1]);
        }
        if (opcode.name == "reached") {
            if (w >= n) return std::unexpected(kMissingPosition);
            // Reached: flying over the waypoint, not driving past it.
            return flight_.altitude > kAirborneAltitude && within_radius(flight_, positions[w]);
        }
        return std::unexpected("unknown training condition: " + std::string(opcode.name));
    }

    Status action(const TriggerOpcode& opcode) override {
        const std::uint64_t w = VH_TRY(waypoint(opcode));
        if (w != training_.current_)
            return std::unexpected("objective " + std::to_string(w + 1) + " is out of sequence");
        const auto& positions = training_.positions_;
        const std::uint64_t n = positions.size();
        if (opcode.name == "advance" && w < n) {
            training_.current_ = w + 1;
            if (w + 1 < n) {
                flight_.target_x = positions[w + 1].x;
                flight_.target_z = positions[w + 1].z;
            } else if (!training_.has_landing_) {
                flight_.completed = true;
            }
            // With a landing the marker stays on the last waypoint.
            return {};
        }
        if (opcode.name == "finish" && training_.has_landing_ && w == n) {
            training_.current_ = n + 1;
            flight_.completed = true;
            return {};
        }
        return std::unexpected("unknown training action: " + std::string(opcode.name));
    }

private:
    // The 0-based objective an opcode names by its single argument, 1 to the
    // number of objectives.
    TextResult<std::uint64_t> waypoint(const TriggerOpcode& opcode) const {
        if (opcode.arguments.size() != 1) return std::unexpected("expected one waypoint number");
        const auto k = read_whole_number(opcode.arguments[0]);
        if (!k || *k < 1 || *k > training_.objective_total())
            return std::unexpected("unknown waypoint: " + std::string(opcode.arguments[0]));
        return *k - 1;
    }

    TrainingState& training_;
    FlightState& flight_;
};

TrainingState::TrainingState(const TrainingRoute& route, FlightState& flight)
    : engine_(route.rules), has_landing_(route.has_landing) {
    const float sx = flight.x;
    const float sz = flight.z;
    positions_.reserve(route.points.size());
    for (const RoutePoint& p : route.points) positions_.push_back({sx + p.dx, sz + p.dz});
    // Every accepted route has a point; an empty one leaves the marker alone.
    if (!positions_.empty()) {
        flight.target_x = positions_[0].x;
        flight.target_z = positions_[0].z;
    }
    flight.completed = false;
}

Status TrainingState::tick(FlightState& flight) {
    TrainingHandler handler(*this, flight);
    VH_TRY(engine_.tick(handler));
    return {};
}

}  // namespace vh
