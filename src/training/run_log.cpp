#include "training/run_log.hpp"

#include <algorithm>
#include <cmath>

namespace vh {
namespace {

// An hour of samples before the track's memory grows.
constexpr std::size_t kTrackReserve = 36'000;
// A route's objectives: at most 32 points and a landing.
constexpr std::size_t kMostObjectives = 33;

}  // namespace

RunLog::RunLog() {
    track_.reserve(kTrackReserve);
    legs_.reserve(kMostObjectives);
}

void RunLog::clear() {
    legs_.clear();
    track_.clear();
    confirmed_ = 0;
    confirmed_at_ = 0;
    completed_ = false;
    landing_.reset();
}

std::optional<std::uint64_t> RunLog::step(float time, const FlightState& flight, const TrainingState& training) {
    if (completed_) return std::nullopt;
    const TrackSample sample{.time = time, .x = flight.x, .z = flight.z, .altitude = flight.altitude,
                             .heading = flight.heading};
    const std::uint64_t now = training.current();
    std::optional<std::uint64_t> confirmed;
    if (now > confirmed_) {
        // Objectives confirmed together share this moment; the legs between
        // them took no time.
        for (std::uint64_t k = confirmed_; k < now; ++k) legs_.push_back(k == confirmed_ ? time - confirmed_at_ : 0.0f);
        confirmed_ = now;
        confirmed_at_ = time;
        confirmed = now;
    }
    // (A step of a 60th of a second short of the interval counts: six of them make a tenth.)
    if (track_.empty() || confirmed || flight.completed || !(time - track_.back().time < kSampleInterval - 1e-3f))
        track_.push_back(sample);

    if (flight.completed) {
        completed_ = true;
        if (training.has_landing() && !training.positions().empty()) {
            // The height lost over the touchdown's last half second.
            // (Only the altitude is read: the terrain's size does not matter.)
            const float before = track_at(track_, time - kTouchdownWindow, 1e9f, 1e9f).altitude;
            const float rate = std::max(0.0f, (before - flight.altitude) / kTouchdownWindow);
            const WorldPoint last = training.positions().back();
            const float distance = std::hypot(flight.x - last.x, flight.z - last.z);
            landing_ = LandingResult{.grade = grade_landing(rate, distance), .descent_rate = rate, .distance = distance};
        }
    }
    return confirmed;
}

}  // namespace vh
