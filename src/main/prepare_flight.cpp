/*
 * Gathers what a flight needs into one FlightContext, stopping at the first error. The route text,
 * built in or read from a file, goes through one parser, and its points are offsets that can be
 * checked only once the helicopter has been placed on the terrain. The loaded parts stay local
 * until the checks pass and are then moved into the result.
 */
#include "main/prepare_flight.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "aircraft/helicopter.hpp"

namespace vh {

// Kept as text in the training file's own format, so that it takes the same path through
// parse_training_route as a file does.
const std::string_view kBuiltInRoute =
    "; Navigation training. Offsets are relative to the starting position.\r\n"
    "point, 0, 45\r\n"
    "point, 0, 90\r\n"
    "point, 0, 135\r\n"
    "\r\n"
    "; Trigger Data BEGINS\r\n"
    "if\r\n"
    "reached, 1\r\n"
    "then\r\n"
    "advance, 1\r\n"
    "\r\n"
    "if\r\n"
    "reached, 2\r\n"
    "then\r\n"
    "advance, 2\r\n"
    "\r\n"
    "if\r\n"
    "reached, 3\r\n"
    "then\r\n"
    "advance, 3\r\n"
    "\r\n"
    "if\r\n"
    "landed, 4\r\n"
    "then\r\n"
    "finish, 4\r\n"
    "\r\n"
    "<\r\n"
    "; Trigger Data ENDS\r\n";

namespace {

// The whole file, or the system's description of why it cannot be read.
TextResult<std::vector<std::uint8_t>> read_whole_file(const std::string& path) {
    int fd;
    // A signal can interrupt open before it finishes; only that failure is retried.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close may change errno, so the read's error is saved first.
            const int err = errno;
            ::close(fd);
            return std::unexpected(std::strerror(err));
        }
        // Only a read of 0 bytes is the end of the file; a short read just goes round again.
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

std::string decimal(std::size_t n) { return std::to_string(n); }

}  // namespace

TextResult<FlightContext> prepare_flight(const LaunchOptions& options) {
    return prepare_flight(options, kArchivePath);
}

TextResult<FlightContext> prepare_flight(const LaunchOptions& options, const std::string& archive_path) {
    auto terrain = Terrain::load(archive_path);
    if (!terrain) return std::unexpected(terrain.error());

    // The label names the route in error texts and follows its source: a given path replaces the
    // built-in name.
    std::string label = kBuiltInRouteLabel;
    std::vector<std::uint8_t> route_bytes(kBuiltInRoute.begin(), kBuiltInRoute.end());
    if (options.training_path) {
        label = *options.training_path;
        auto read = read_whole_file(label);
        if (!read) return std::unexpected(label + ": " + read.error());
        route_bytes = std::move(*read);
    }
    auto parsed = parse_training_route(route_bytes);
    if (!parsed) return std::unexpected(label + ": " + parsed.error());
    // The training refers to the route's rules: keep the route where it never moves.
    auto route = std::make_unique<const TrainingRoute>(std::move(*parsed));

    auto aircraft = load_aircraft(archive_path);
    if (!aircraft) return std::unexpected(aircraft.error());

    const CameraOrbit orbit{-0.2f, 0.16f};
    FlightState flight = place_at_start(*terrain);

    const float w = static_cast<float>(terrain->width());
    const float d = static_cast<float>(terrain->height());
    // The valid range is half-open: on a terrain 100 wide, x = 99.5 passes and x = 100 fails. The
    // message numbers points from 1.
    for (std::size_t n = 0; n < route->points.size(); ++n) {
        const float x = flight.x + route->points[n].dx;
        const float z = flight.z + route->points[n].dz;
        // Written so that a coordinate that is not a number fails too.
        if (!(x >= 0.0f && x < w && z >= 0.0f && z < d))
            return std::unexpected("Ponto " + decimal(n + 1) + " fora dos limites do terreno");
    }

    TrainingState training(*route, flight);
    // text_scale counts whole steps of 640 pixels: a width of 1920 gives 3, while 320 gives 0 and
    // is raised to 1.
    return FlightContext{
        .terrain = std::move(*terrain),
        .route = std::move(route),
        .aircraft = std::move(*aircraft),
        .flight = flight,
        .training = std::move(training),
        .framebuffer = Framebuffer(options.width, options.height),
        .text_scale = std::max<std::uint32_t>(1, options.width / 640),
        .orbit = orbit,
        .chase_view = options.chase_view,
        .demo = options.demo,
    };
}

}  // namespace vh
