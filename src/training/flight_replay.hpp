#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "training/flight_record.hpp"
#include "training/track.hpp"

namespace vh {

// What a replay's time bar marks.
enum class ReplayEventKind : std::uint8_t { Confirmed, Completed, Restart };

struct ReplayEvent {
    float time = 0;  // on the replay's clock
    ReplayEventKind kind = ReplayEventKind::Confirmed;
    std::uint64_t objective = 0;  // the objective confirmed
    bool operator==(const ReplayEvent&) const = default;
};

// The flight of a record at one moment of its replay.
struct ReplayMoment {
    TrackSample sample;     // position, height above the ground and heading, between the rows
    float speed = 0;        // as the row before said
    std::uint64_t objective = 0;  // objectives confirmed by then in this attempt
    bool completed = false;       // the attempt was complete by then
    float attempt_time = 0;       // seconds since this attempt's flight began
};

// A recorded flight laid out on one clock for watching it again: the
// attempts of the record one after the other, each from its first row (a
// restart starts the next one where the last ended), so that the replay
// runs from 0 to `duration()` without going back.
class FlightReplay {
public:
    // Takes the record's rows in file order; at least one is needed.
    void add(const FlightRecordRow& row);
    bool empty() const { return rows_.empty(); }

    float duration() const;
    // The flight at `time` (clamped into [0, duration]) on a terrain of
    // `width` × `depth`, across whose edges the flight wraps.
    ReplayMoment at(float time, float width, float depth) const;
    // Confirmations, completions and restarts in order of time.
    const std::vector<ReplayEvent>& events() const { return events_; }
    // The record's fingerprints of route and terrain, when it has them.
    const std::optional<FlightRecordOrigin>& origin() const { return origin_; }

private:
    struct Row {
        float speed;
        std::uint64_t objective;
        bool completed;
    };
    struct Attempt {
        std::size_t begin, end;  // rows
        float offset;            // the replay's clock at the attempt's flight time 0
    };
    std::vector<TrackSample> samples_;  // on the replay's clock
    std::vector<Row> rows_;
    std::vector<Attempt> attempts_;
    std::vector<ReplayEvent> events_;
    std::optional<FlightRecordOrigin> origin_;
    bool completed_ = false;  // the last attempt is complete
};

}  // namespace vh
