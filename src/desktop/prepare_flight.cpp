#include "desktop/prepare_flight.hpp"

#include <algorithm>

#include "training/training_flight.hpp"

namespace vh {

TextResult<FlightContext> prepare_flight(const LaunchOptions& options) {
    return prepare_flight(options, kArchivePath);
}

TextResult<FlightContext> prepare_flight(const LaunchOptions& options, const std::string& archive_path,
                                        UnfittingRoute unfitting) {
    TrainingFlight loaded = VH_TRY(load_training_flight(archive_path, options.training_path, unfitting));
    return FlightContext{
        .terrain = std::move(loaded.terrain),
        .route = std::move(loaded.route),
        .aircraft = std::move(loaded.aircraft),
        .flight = loaded.flight,
        .training = std::move(loaded.training),
        .framebuffer = Framebuffer(options.width, options.height),
        .text_scale = std::max<std::uint32_t>(1, options.width / 640),
        .orbit = CameraOrbit{},
        .chase_view = options.chase_view,
        .demo = options.demo,
        .recorder = nullptr,
        .route_digest = loaded.route_digest,
    };
}

}  // namespace vh
