/*
 * Builds a whole flight context without reading files, from generated terrain and a parsed route
 * text. The steps depend on each other: the start state is derived from the terrain, and the
 * training from the route and that state, before terrain and route are moved into the result.
 */
#pragma once

#include <cmath>
#include <memory>
#include <string_view>

#include "app/flight_context.hpp"
#include "flight/flight.hpp"
#include "training/route.hpp"
#include "training/training.hpp"
#include "training/builtin_route.hpp"

namespace vh::test {

// A flight context built in memory: a hilly terrain of the given size, a
// route (the built-in one unless given), a helicopter without triangles.
inline FlightContext flight_context(std::string_view route_text = kBuiltInRoute, std::uint32_t terrain_width = 256,
                                    std::uint32_t terrain_height = 256, std::uint32_t fb_width = 640,
                                    std::uint32_t fb_height = 360) {
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = (i << 16) | ((255 - i) << 8) | 0x40;
    const std::size_t n = std::size_t{terrain_width} * terrain_height;
    std::vector<std::uint8_t> heights(n), colours(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % terrain_width), z = static_cast<double>(i / terrain_width);
        // Heights stay between 40 and 160, so the cast to a byte cannot overflow.
        heights[i] = static_cast<std::uint8_t>(100 + 60 * std::sin(x * 0.05) * std::cos(z * 0.04));
        colours[i] = static_cast<std::uint8_t>(i * 7 / 5);
    }
    Terrain terrain(terrain_width, terrain_height, std::move(heights), std::move(colours), palette);
    auto route = std::make_unique<const TrainingRoute>(
        parse_training_route(std::span(reinterpret_cast<const std::uint8_t*>(route_text.data()), route_text.size()))
            .value());
    FlightState flight = place_at_start(terrain);
    TrainingState training(*route, flight);
    // Moving the unique_ptr leaves the route object at its address, so a reference to it taken
    // before the move stays valid. The text scale divides whole numbers and is held at 1 or more:
    // a width of 320 gives 1, 1920 gives 3.
    return FlightContext{
        .terrain = std::move(terrain),
        .route = std::move(route),
        .aircraft = {},
        .flight = flight,
        .training = std::move(training),
        .framebuffer = Framebuffer(fb_width, fb_height),
        .text_scale = std::max<std::uint32_t>(1, fb_width / 640),
        .orbit = {},
        .chase_view = true,
        .demo = false,
    };
}

}  // namespace vh::test
