/*
 * Decodes one whole frame from a single fuzzer input in a fixed order: size, flags, flight state,
 * orbit, rotor phase, terrain, and last the model, which gets the bytes that remain. Each read
 * moves the shared input forward, so reordering the reads changes what a saved input means. A
 * cockpit frame yields no chase request, though its model has been decoded all the same.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "flight/flight.hpp"
#include "formats/aircraft_model.hpp"
#include "render/view.hpp"
#include "support/fuzzed_model.hpp"
#include "support/input.hpp"
#include "support/values.hpp"
#include "world/terrain.hpp"

namespace vh::fuzz {

// One frame to draw, read from the input: the framebuffer size (tiny and
// empty ones included), the view (chase or cockpit), a flight state and
// camera orbit, a small terrain and a small helicopter model.
struct FuzzedScene {
    std::uint32_t width;
    std::uint32_t height;
    bool chase;
    FlightState flight;
    CameraOrbit orbit;
    float rotor_phase;
    Terrain terrain;
    AircraftModel model;

    std::optional<ChaseRequest> request() const {
        if (!chase) return std::nullopt;
        return ChaseRequest{model, orbit, rotor_phase};
    }
};

inline Terrain fuzzed_terrain(FuzzInput& in) {
    const std::uint32_t width = 1 + in.u8() % 32;
    const std::uint32_t height = 1 + in.u8() % 32;
    // May be shorter than asked for, or empty; the checks below keep the modulo from dividing by
    // zero.
    const auto pattern = in.take(in.u8());
    std::vector<std::uint8_t> heights(std::size_t{width} * height), colours(heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i) {
        heights[i] = pattern.empty() ? 0 : pattern[i % pattern.size()];
        // The stride of 7 and the XOR with the low byte of i set colours apart from heights: with
        // pattern {5, 9}, i = 1 gives height 9 and colour 9 ^ 1 = 8.
        colours[i] = pattern.empty() ? 0 : static_cast<std::uint8_t>(pattern[(i * 7) % pattern.size()] ^ i);
    }
    std::array<std::uint32_t, 256> palette;
    // The mask drops the carry out of the top colour byte, as at k = 255, where 0x10201FB becomes
    // 0x0201FB.
    for (std::uint32_t k = 0; k < 256; ++k) palette[k] = (k * 0x010305u) & 0xFFFFFF;
    return Terrain(width, height, std::move(heights), std::move(colours), palette);
}

inline FuzzedScene fuzzed_scene(FuzzInput& in, std::uint32_t max_width, std::uint32_t max_height) {
    // Both 0 and the maximum can occur, but a single byte never gives more than 255.
    const std::uint32_t width = in.u8() % (max_width + 1);
    const std::uint32_t height = in.u8() % (max_height + 1);
    const std::uint8_t flags = in.u8();
    FlightState flight;
    flight.x = geometric(in);
    flight.z = geometric(in);
    flight.y = geometric(in);
    flight.heading = geometric(in);
    flight.target_x = geometric(in);
    flight.target_z = geometric(in);
    flight.completed = (flags & 2) != 0;
    CameraOrbit orbit{geometric(in), geometric(in)};
    const float rotor_phase = geometric(in);
    Terrain terrain = fuzzed_terrain(in);
    AircraftModel model = fuzzed_model(in);
    return {width, height, (flags & 1) != 0, flight, orbit, rotor_phase, std::move(terrain), std::move(model)};
}

}  // namespace vh::fuzz
