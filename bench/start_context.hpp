// The start-up's flight for the native drawing benchmarks: prepared as the
// program prepares it, from the demo archive, one per framebuffer size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include "app/flight_context.hpp"
#include "demo_world.hpp"
#include "desktop/prepare_flight.hpp"

namespace vh::bench {

// A flight prepared from a fresh copy of the demo archive, with a
// framebuffer of the given size.
inline FlightContext prepared(std::uint32_t width, std::uint32_t height) {
    const std::filesystem::path path = write_demo_archive();
    LaunchOptions options;
    options.width = width;
    options.height = height;
    auto context = prepare_flight(options, path.string());
    std::filesystem::remove(path);
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        std::exit(1);
    }
    return std::move(*context);
}

// The start-up's flight, made once per framebuffer size.
inline FlightContext& start_context(std::uint32_t width, std::uint32_t height) {
    static std::map<std::pair<std::uint32_t, std::uint32_t>, FlightContext> contexts;
    auto found = contexts.find({width, height});
    if (found == contexts.end()) found = contexts.emplace(std::pair{width, height}, prepared(width, height)).first;
    return found->second;
}

}  // namespace vh::bench
