#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "flight/flight.hpp"
#include "training/landing.hpp"
#include "training/track.hpp"
#include "training/training.hpp"

namespace vh {

// How a landing went: its grade and the two figures it comes from.
struct LandingResult {
    LandingGrade grade = LandingGrade::Smooth;
    float descent_rate = 0;  // height lost per second over the last kTouchdownWindow
    float distance = 0;      // from the last marker when the training completed
    bool operator==(const LandingResult&) const = default;
};

// One attempt at a training as the aids see it: when each objective was
// confirmed (its leg's time), the track at some ten samples a second, and
// on completion the landing's grade. Fed once per flight step.
class RunLog {
public:
    // Samples are kept at least this far apart in time, and at every
    // confirmation.
    static constexpr float kSampleInterval = 0.1f;

    RunLog();

    // A new attempt: nothing flown yet.
    void clear();

    // The flight after one step and the training's tick; `time` is the
    // seconds since the flight began. Returns the number (from 1) of the
    // objective confirmed on this step, if any; when the training moved on
    // by more than one, the last of them.
    std::optional<std::uint64_t> step(float time, const FlightState& flight, const TrainingState& training);

    // The legs confirmed so far, in order.
    const std::vector<float>& legs() const { return legs_; }
    const std::vector<TrackSample>& track() const { return track_; }
    bool completed() const { return completed_; }
    // The time of the last confirmation: the whole flight's once completed.
    float total() const { return confirmed_at_; }
    // Once a route with a landing is completed.
    const std::optional<LandingResult>& landing() const { return landing_; }

private:
    std::vector<float> legs_;
    std::vector<TrackSample> track_;
    std::uint64_t confirmed_ = 0;
    float confirmed_at_ = 0;
    bool completed_ = false;
    std::optional<LandingResult> landing_;
};

}  // namespace vh
