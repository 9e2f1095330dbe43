/*
 * Builds the FlightContext a flight starts from, out of the launch options and an archive, with
 * each failing step returning its error early. The terrain is needed first because it decides the
 * starting place, which in turn is needed to check the route and to create the training. The
 * finished pieces are then moved into the context.
 */
#include "app/prepare_flight.hpp"

#include <algorithm>
#include <vector>

#include "core/file_read.hpp"
#include "world/helicopter.hpp"

namespace vh {

TextResult<FlightContext> prepare_flight(const LaunchOptions& options) {
    return prepare_flight(options, kArchivePath);
}

TextResult<FlightContext> prepare_flight(const LaunchOptions& options, const std::string& archive_path) {
    Terrain terrain = VH_TRY(Terrain::load(archive_path));

    // The label opens the route's error messages; with a training path it is also the file to
    // read.
    std::string label = kBuiltInRouteLabel;
    std::vector<std::uint8_t> route_bytes(kBuiltInRoute.begin(), kBuiltInRoute.end());
    if (options.training_path) {
        label = *options.training_path;
        route_bytes = VH_TRY_WITH(read_whole_file(label), prefixed(label));
    }
    TrainingRoute parsed = VH_TRY_WITH(parse_training_route(route_bytes), prefixed(label));
    // The training refers to the route's rules: keep the route where it never moves.
    auto route = std::make_unique<const TrainingRoute>(std::move(parsed));

    AircraftModel aircraft = VH_TRY(load_aircraft(archive_path));

    FlightState flight = place_at_start(terrain);

    if (auto n = first_point_off_terrain(*route, flight.x, flight.z, terrain))
        return std::unexpected("Ponto " + std::to_string(*n) + " fora dos limites do terreno");

    TrainingState training(*route, flight);
    // A width of 1920 gives text scale 3; 320 divides to 0 and is raised to 1.
    return FlightContext{
        .terrain = std::move(terrain),
        .route = std::move(route),
        .aircraft = std::move(aircraft),
        .flight = flight,
        .training = std::move(training),
        .framebuffer = Framebuffer(options.width, options.height),
        .text_scale = std::max<std::uint32_t>(1, options.width / 640),
        .orbit = CameraOrbit{},
        .chase_view = options.chase_view,
        .demo = options.demo,
    };
}

}  // namespace vh
