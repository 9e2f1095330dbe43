#include "training/training_flight.hpp"

#include <cstdint>
#include <vector>

#include "core/file_read.hpp"
#include "training/builtin_route.hpp"
#include "world/helicopter.hpp"

namespace vh {

TextResult<TrainingFlight> load_training_flight(const std::string& archive_path,
                                                const std::optional<std::string>& route_path) {
    Terrain terrain = VH_TRY(Terrain::load(archive_path));

    std::string label = kBuiltInRouteLabel;
    std::vector<std::uint8_t> route_bytes(kBuiltInRoute.begin(), kBuiltInRoute.end());
    if (route_path) {
        label = *route_path;
        route_bytes = VH_TRY_WITH(read_whole_file(label), prefixed(label));
    }
    TrainingRoute parsed = VH_TRY_WITH(parse_training_route(route_bytes), prefixed(label));
    auto route = std::make_unique<const TrainingRoute>(std::move(parsed));

    AircraftModel aircraft = VH_TRY(load_aircraft(archive_path));

    FlightState flight = place_at_start(terrain);
    if (auto n = first_point_off_terrain(*route, flight.x, flight.z, terrain))
        return std::unexpected("Ponto " + std::to_string(*n) + " fora dos limites do terreno");

    TrainingState training(*route, flight);
    return TrainingFlight{
        .terrain = std::move(terrain),
        .route = std::move(route),
        .aircraft = std::move(aircraft),
        .flight = flight,
        .training = std::move(training),
    };
}

}  // namespace vh
