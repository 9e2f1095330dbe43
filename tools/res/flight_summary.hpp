#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "training/flight_record.hpp"

namespace vh::res {

// One leg of an attempt: the flight towards one objective, from the
// confirmation of the one before (or the start) to its own.
struct LegSummary {
    // Seconds since the confirmation before; none while it is not confirmed.
    std::optional<double> time;
    // The lowest and the highest height above the ground on the leg.
    float lowest = 0;
    float highest = 0;
    // Where the objective was confirmed.
    float x = 0, z = 0;
};

// The moment the helicopter came down onto the ground: the first row at
// the lowest altitude after one above it.
struct Touchdown {
    double time = 0;
    float x = 0, z = 0;
    // The height above the ground lost over the kTouchdownWindow seconds
    // before it (or since the attempt began, when that is shorter), per
    // second: the touchdown's vertical speed.
    float descent_rate = 0;
};

// What one attempt of a record did: the one the record ends with, from its
// last restart on. Rows after the completion add nothing.
struct AttemptSummary {
    // The legs flown: one per objective confirmed, and the one the record
    // ends on when it is not complete.
    std::vector<LegSummary> legs;
    double total = 0;     // seconds, to the completion or the last row
    double distance = 0;  // units along the ground
    bool completed = false;
    // The last touchdown of the attempt, if it came down at all.
    std::optional<Touchdown> touchdown;
    // Where it was flown, when the record says.
    std::optional<FlightRecordOrigin> origin;
};

// Sums an attempt up row by row, from its first row on. Memory stays small
// however many rows come.
class AttemptSummariser {
public:
    void add(const FlightRecordRow& row);
    AttemptSummary take() { return std::move(s_); }

private:
    struct Height {
        double time;
        float altitude;
    };
    float descent_rate(double time, float altitude) const;

    AttemptSummary s_;
    bool started_ = false;
    double previous_time_ = 0;
    float previous_x_ = 0, previous_z_ = 0;
    float previous_altitude_ = 0;
    double last_confirmation_ = 0;
    std::size_t confirmed_ = 0;
    std::deque<Height> window_;  // the rows of the last kTouchdownWindow seconds
};

// Reads the record at `path` and sums up its last attempt. A file that is
// not a record fails with "<path>: line L: <what>". The record is read
// twice, a block at a time, and no row is kept, so memory stays small
// however long it is.
TextResult<AttemptSummary> summarise_last_attempt(const std::string& path);

}  // namespace vh::res
