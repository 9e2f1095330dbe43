#include "training/track.hpp"

#include <algorithm>
#include <cmath>

#include "core/numeric.hpp"
#include "core/verify.hpp"

namespace vh {
namespace {

// The shortest step from `from` to `to` on a circle of circumference `m`.
float wrapped_step(float from, float to, float m) {
    const float d = wrap_float(to - from, m);
    return d > 0.5f * m ? d - m : d;
}

}  // namespace

TrackSample track_at(std::span<const TrackSample> samples, float time, float width, float depth) {
    VH_VERIFY(!samples.empty());
    if (!(time > samples.front().time)) return samples.front();
    if (!(time < samples.back().time)) return samples.back();
    // The first sample later than `time`; the one before it is not later.
    const auto after = std::upper_bound(samples.begin(), samples.end(), time,
                                        [](float t, const TrackSample& s) { return t < s.time; });
    const TrackSample& b = *after;
    const TrackSample& a = *(after - 1);
    const float span = b.time - a.time;
    const float f = span > 0.0f ? (time - a.time) / span : 1.0f;
    return {
        .time = time,
        .x = wrap_float(a.x + f * wrapped_step(a.x, b.x, width), width),
        .z = wrap_float(a.z + f * wrapped_step(a.z, b.z, depth), depth),
        .altitude = a.altitude + f * (b.altitude - a.altitude),
        .heading = wrap_angle(a.heading + f * wrapped_step(a.heading, b.heading, kTwoPi)),
    };
}

}  // namespace vh
