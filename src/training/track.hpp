#pragma once

#include <span>

namespace vh {

// One recorded moment of a flight: seconds since it began, the position on
// the ground, the height above the ground and the heading.
struct TrackSample {
    float time = 0;
    float x = 0, z = 0;
    float altitude = 0;
    float heading = 0;
    bool operator==(const TrackSample&) const = default;
};

// The flight at `time`, between the samples around it (`samples` in order
// of time): each value in proportion to the time, the position across the
// terrain's edges (`width` by `depth`, where the flight wraps) and the
// heading the short way round. Before the first sample it is the first,
// after the last the last; `samples` must not be empty.
TrackSample track_at(std::span<const TrackSample> samples, float time, float width, float depth);

}  // namespace vh
