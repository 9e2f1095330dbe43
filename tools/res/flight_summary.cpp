#include "res/flight_summary.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "flight/flight.hpp"
#include "training/landing.hpp"

namespace vh::res {
namespace {

// The ground covered between two rows. The position wraps with the
// terrain, so a step longer than the flight can go in that time is a wrap,
// and its length is what the speed covered.
double step_length(double from_time, double from_x, double from_z, const FlightRecordRow& to) {
    const double dt = static_cast<double>(to.time) - from_time;
    const double straight = std::hypot(static_cast<double>(to.x) - from_x, static_cast<double>(to.z) - from_z);
    if (straight <= static_cast<double>(kMaxSpeed) * dt + 1.0) return straight;
    return static_cast<double>(to.speed) * dt;
}

// The rows of the last kTouchdownWindow seconds, a bounded number of them
// however dense a record is: past the bound the oldest go, and the window
// is that much shorter.
constexpr std::size_t kMaxWindowRows = 4096;

}  // namespace

void AttemptSummariser::add(const FlightRecordRow& row) {
    if (s_.completed) return;
    const double time = row.time;
    if (!started_) s_.origin = row.origin;
    else s_.distance += step_length(previous_time_, previous_x_, previous_z_, row);

    // The row belongs to the leg being flown; a confirmation ends it.
    if (s_.legs.size() <= confirmed_) s_.legs.push_back({.time = {}, .lowest = row.altitude, .highest = row.altitude});
    LegSummary& leg = s_.legs.back();
    leg.lowest = std::min(leg.lowest, row.altitude);
    leg.highest = std::max(leg.highest, row.altitude);
    for (std::size_t i = 0; i < row.confirmed.size(); ++i) {
        // Several objectives on one step: the legs after the first took no time.
        if (i > 0) s_.legs.push_back({.time = {}, .lowest = row.altitude, .highest = row.altitude});
        LegSummary& done = s_.legs.back();
        done.time = time - last_confirmation_;
        done.x = row.x;
        done.z = row.z;
        last_confirmation_ = time;
        ++confirmed_;
    }

    window_.push_back({time, row.altitude});
    if (window_.size() > kMaxWindowRows) window_.pop_front();
    while (window_.size() > 2 && window_[1].time <= time - kTouchdownWindow) window_.pop_front();
    if (started_ && previous_altitude_ > kMinAltitude && row.altitude <= kMinAltitude) {
        s_.touchdown = Touchdown{.time = time, .x = row.x, .z = row.z, .descent_rate = descent_rate(time, row.altitude)};
    }

    started_ = true;
    previous_time_ = time;
    previous_x_ = row.x;
    previous_z_ = row.z;
    previous_altitude_ = row.altitude;
    s_.total = time;
    s_.completed = row.completed;
}

// The height lost per second over the window before `time`, the height at
// its start taken between the rows around it.
float AttemptSummariser::descent_rate(double time, float altitude) const {
    const double from = time - kTouchdownWindow;
    double start_time = window_.front().time;
    float start_altitude = window_.front().altitude;
    if (window_.size() > 1 && start_time < from) {
        const Height& a = window_[0];
        const Height& b = window_[1];
        const double f = b.time > a.time ? (from - a.time) / (b.time - a.time) : 1.0;
        start_altitude = a.altitude + static_cast<float>(f) * (b.altitude - a.altitude);
        start_time = from;
    }
    const double span = time - start_time;
    if (!(span > 0)) return 0.0f;
    return static_cast<float>((start_altitude - altitude) / span);
}

TextResult<AttemptSummary> summarise_last_attempt(const std::string& path) {
    // The first reading checks the whole record, so that a faulty one
    // gives nothing, and finds where its last attempt begins.
    std::uint64_t rows = 0;
    std::uint64_t last_attempt = 0;
    VH_TRY(visit_flight_record(path, [&](const FlightRecordRow& row) {
        if (row.restart) last_attempt = rows;
        ++rows;
    }));
    AttemptSummariser summariser;
    std::uint64_t at = 0;
    VH_TRY(visit_flight_record(path, [&](const FlightRecordRow& row) {
        if (at++ >= last_attempt) summariser.add(row);
    }));
    return summariser.take();
}

}  // namespace vh::res
