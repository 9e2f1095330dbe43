#include "training/flight_replay.hpp"

#include <algorithm>

#include "core/verify.hpp"

namespace vh {

void FlightReplay::add(const FlightRecordRow& row) {
    if (rows_.empty()) origin_ = row.origin;
    if (attempts_.empty() || row.restart) {
        // The next attempt's flight begins where the last one's ended.
        const float offset = samples_.empty() ? 0.0f : samples_.back().time;
        if (!attempts_.empty()) events_.push_back({.time = offset, .kind = ReplayEventKind::Restart, .objective = 0});
        attempts_.push_back({.begin = rows_.size(), .end = rows_.size(), .offset = offset});
        completed_ = false;
    }
    Attempt& attempt = attempts_.back();
    const float time = attempt.offset + row.time;
    samples_.push_back({.time = time, .x = row.x, .z = row.z, .altitude = row.altitude, .heading = row.heading});
    for (const std::uint64_t n : row.confirmed)
        events_.push_back({.time = time, .kind = ReplayEventKind::Confirmed, .objective = n});
    if (row.completed) events_.push_back({.time = time, .kind = ReplayEventKind::Completed, .objective = row.objective});
    completed_ = completed_ || row.completed;
    rows_.push_back({.speed = row.speed, .objective = row.objective, .completed = completed_});
    attempt.end = rows_.size();
}

float FlightReplay::duration() const { return samples_.empty() ? 0.0f : samples_.back().time; }

ReplayMoment FlightReplay::at(float time, float width, float depth) const {
    VH_VERIFY(!rows_.empty());
    time = std::clamp(time, 0.0f, duration());
    // The attempt flown at `time`: the last one begun by then. Between the
    // end of one and the first row of the next, the end holds.
    auto attempt = std::upper_bound(attempts_.begin(), attempts_.end(), time,
                                    [this](float t, const Attempt& a) { return t < samples_[a.begin].time; });
    if (attempt != attempts_.begin()) --attempt;
    const std::span<const TrackSample> samples(samples_.data() + attempt->begin, attempt->end - attempt->begin);
    // The row at or before `time` says what the training had done.
    const auto after = std::upper_bound(samples.begin(), samples.end(), time,
                                        [](float t, const TrackSample& s) { return t < s.time; });
    const std::size_t at = attempt->begin + static_cast<std::size_t>(after == samples.begin() ? 0 : after - samples.begin() - 1);
    const Row& row = rows_[at];
    const TrackSample sample = track_at(samples, time, width, depth);
    return {
        .sample = sample,
        .speed = row.speed,
        .objective = row.objective,
        .completed = row.completed,
        .attempt_time = std::max(0.0f, std::min(time, samples.back().time) - attempt->offset),
    };
}

}  // namespace vh
