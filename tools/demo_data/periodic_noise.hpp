#pragma once

#include <cstdint>

namespace vh::demo {

// A 32-bit integer hash of a lattice point and a seed: the only source of
// randomness in the demo data, so every build writes the same bytes.
std::uint32_t hash32(std::int32_t x, std::int32_t y, std::uint32_t seed);

// A value in [0, 1) from the hash.
inline float hash_unit(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    return static_cast<float>(hash32(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

// Gradient noise on a lattice that repeats every `period` cells in both
// directions: noise(x + period, y) == noise(x, y). Coordinates are in
// lattice cells; the result lies roughly in [-1, 1].
float gradient_noise(float x, float y, std::int32_t period, std::uint32_t seed);

// The same noise with its partial derivatives along x and y.
struct NoiseSample {
    float value, dx, dy;
};
NoiseSample gradient_noise_d(float x, float y, std::int32_t period, std::uint32_t seed);

// Sums of octaves over a square tile: (u, v) in [0, 1) spans the tile once,
// the first octave has `period` cells across it and each further octave
// twice as many, so every octave (and the sum) tiles with the unit square.
struct Octaves {
    std::int32_t period = 4;
    int count = 5;
    float gain = 0.5f;  // amplitude factor from one octave to the next
    std::uint32_t seed = 1;
};

// Fractal sum, normalised to roughly [-1, 1].
float fractal_noise(float u, float v, const Octaves& o);

// Ridged sum in [0, 1]: sharp crests where the noise crosses zero, each
// octave weighted by the crest of the one before, so detail gathers on
// the ridges and the valleys between them stay smooth.
float ridged_noise(float u, float v, const Octaves& o);

// Fractal sum whose octaves are damped where the octaves before them are
// steep: slopes stay smooth and detail gathers on crests and in flat
// ground, which reads like weathered mountains. Roughly in [-1, 1].
float eroded_noise(float u, float v, const Octaves& o, float damping);

// Cellular noise with `cells` jittered feature points across the unit
// tile: the distance (in cells) to the nearest point and that point's id.
struct CellSample {
    float distance;
    float second;  // distance to the second nearest point
    std::uint32_t id;
};
CellSample cellular_noise(float u, float v, std::int32_t cells, std::uint32_t seed);

}  // namespace vh::demo
