/*
 * Assembles everything a training needs before its first tick. Route bytes, from a file or the
 * built-in text, are parsed into rules and point offsets; the helicopter's start position then
 * turns those offsets into places on the terrain. Each stage hands its error straight back, route
 * errors carrying the route's label.
 */
#include "training/training_flight.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/digest.hpp"
#include "core/file_read.hpp"
#include "training/builtin_route.hpp"
#include "world/helicopter.hpp"

namespace vh {
namespace {

// A route file that cannot be read, as text: the system's description, or
// why it is not taken.
auto route_file_error(const std::string& label) {
    // Holds `label` by reference, so the string must outlive the returned function.
    return [&label](const SmallFileError& e) {
        switch (e.kind) {
        case SmallFileError::Kind::NotRegularFile: return label + ": not a regular file";
        case SmallFileError::Kind::TooLarge: return label + ": larger than 1 MiB, too large for a route file";
        case SmallFileError::Kind::Os: break;
        }
        return label + ": " + std::strerror(e.os_error);
    };
}

}  // namespace

TextResult<TrainingFlight> load_training_flight(const std::string& archive_path,
                                                const std::optional<std::string>& route_path,
                                                UnfittingRoute unfitting) {
    Terrain terrain = VH_TRY(Terrain::load(archive_path));

    std::string label = kBuiltInRouteLabel;
    std::vector<std::uint8_t> route_bytes(kBuiltInRoute.begin(), kBuiltInRoute.end());
    if (route_path) {
        label = *route_path;
        route_bytes = VH_TRY_WITH(read_small_file(label, kMaxRouteFileSize), route_file_error(label));
    }
    TrainingRoute parsed = VH_TRY_WITH(parse_training_route(route_bytes), prefixed(label));
    // The training's engine keeps a pointer to this route's rules; on the heap their address
    // survives moves of the TrainingFlight.
    auto route = std::make_unique<const TrainingRoute>(std::move(parsed));

    AircraftModel aircraft = VH_TRY(load_aircraft(archive_path));

    FlightState flight = place_at_start(terrain);
    // Points are offsets from the start, so this check has to follow place_at_start.
    const auto off_terrain = first_point_off_terrain(*route, flight.x, flight.z, terrain);
    if (off_terrain && unfitting == UnfittingRoute::Refused)
        return std::unexpected("Ponto " + std::to_string(*off_terrain) + " fora dos limites do terreno");

    // Also writes the first marker and the completed flag into `flight`, so it must run before
    // `flight` is copied into the result.
    TrainingState training(*route, flight);
    return TrainingFlight{
        .terrain = std::move(terrain),
        .route = std::move(route),
        .aircraft = std::move(aircraft),
        .flight = flight,
        .training = std::move(training),
        .route_digest = Digest().add(route_bytes).value(),
        .point_off_terrain = off_terrain,
    };
}

}  // namespace vh
