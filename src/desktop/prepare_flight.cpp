/*
 * Loads the training flight from an archive and moves it, together with the window size and view
 * options, into a flight context; a load error returns before any context is made.
 */
#include "desktop/prepare_flight.hpp"

#include <utility>

#include "training/training_flight.hpp"

namespace vh {

TextResult<FlightContext> prepare_flight(const LaunchOptions& options) {
    return prepare_flight(options, kArchivePath);
}

TextResult<FlightContext> prepare_flight(const LaunchOptions& options, const std::string& archive_path,
                                         UnfittingRoute unfitting) {
    TrainingFlight loaded = VH_TRY(load_training_flight(archive_path, options.training_path, unfitting));
    return make_flight_context(std::move(loaded), options.width, options.height, options.chase_view, options.demo);
}

}  // namespace vh
