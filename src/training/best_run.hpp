#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "training/track.hpp"

namespace vh {

// The player's best completed flight of one route over one terrain: its
// time in all, the time of each objective's leg, and the whole track, so
// that a later flight can be compared leg by leg and flown beside it.
//
// Kept as plain text, one item a line, numbers with a '.' decimal point:
//
//   # varnholt3-mvp best run
//   format 1
//   route 3f09c2d1aa71b5e0          the route file's fingerprint
//   terrain 8d2c0b7e11f4a963        the terrain's fingerprint
//   total 83.417                    seconds from the start to the last objective
//   leg 12.500                      one line per objective, in order
//   sample 0.000 460.800 358.400 2.000 0.0000
//                                   time, x, z, altitude above the ground,
//                                   heading: one line per recorded moment
//
// The samples are some ten a second, in order of time.
struct BestRun {
    std::uint64_t route_digest = 0;
    std::uint64_t terrain_digest = 0;
    float total = 0;
    std::vector<float> legs;
    std::vector<TrackSample> track;

    bool operator==(const BestRun&) const = default;
};

// A best-run file is never larger than this; a larger one is not one.
inline constexpr std::size_t kMaxBestRunFileSize = std::size_t{16} << 20;
// Far more samples than hours of flight give: the reader refuses more.
inline constexpr std::size_t kMaxBestRunSamples = 250'000;
// A route has at most 32 points and a landing.
inline constexpr std::size_t kMaxBestRunLegs = 33;

// The file's name for a route and a terrain: both fingerprints in
// hexadecimal, "3f09c2d1aa71b5e0-8d2c0b7e11f4a963.best". An edited route or
// another terrain has a file of its own.
std::string best_run_name(std::uint64_t route_digest, std::uint64_t terrain_digest);

// The run as the file's text.
std::string best_run_text(const BestRun& run);

// Reads a best-run file, trusting nothing in it: anything that is not such
// a file as best_run_text writes fails with "line L: <what>" (or what is
// wrong with the whole), never more than a message. The route and terrain
// it names are the caller's to compare.
TextResult<BestRun> parse_best_run(std::string_view text);

}  // namespace vh
