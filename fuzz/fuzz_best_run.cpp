// The best-run reader on fuzzed bytes: a run that keeps every rule of the
// format, or an error; what it reads is written back to the same run.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "flight/flight.hpp"
#include "support/check.hpp"
#include "training/best_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vh;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto run = parse_best_run(text);
    if (!run) {
        FUZZ_CHECK(!run.error().empty());
        return 0;
    }
    FUZZ_CHECK(run->total > 0 && std::isfinite(run->total));
    FUZZ_CHECK(!run->legs.empty() && run->legs.size() <= kMaxBestRunLegs);
    FUZZ_CHECK(!run->track.empty() && run->track.size() <= kMaxBestRunSamples);
    for (std::size_t i = 0; i < run->track.size(); ++i) {
        const TrackSample& s = run->track[i];
        FUZZ_CHECK(std::isfinite(s.x) && std::isfinite(s.z) && s.time >= 0);
        FUZZ_CHECK(s.altitude >= kMinAltitude && s.altitude <= kMaxAltitude);
        FUZZ_CHECK(i == 0 || s.time >= run->track[i - 1].time);
    }
    // Written back and read again, the run is the same to its decimals.
    const auto again = parse_best_run(best_run_text(*run));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->legs.size() == run->legs.size() && again->track.size() == run->track.size());
    FUZZ_CHECK(again->route_digest == run->route_digest && again->terrain_digest == run->terrain_digest);
    return 0;
}
