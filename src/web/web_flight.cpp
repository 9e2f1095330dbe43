#include "web/web_flight.hpp"

#include <utility>

#include "core/safe_text.hpp"
#include "training/training_flight.hpp"

namespace vh {
namespace {

constexpr std::string_view kTooLarge = "larger than 64 KiB";
constexpr std::string_view kLeftAsItIs = "; the file is left as it is";

}  // namespace

SettingsRead read_web_settings(std::string_view text) {
    if (text.size() > kMaxSettingsFileSize) return {Settings{}, {{0, std::string(kTooLarge)}}};
    return parse_settings(text);
}

TextResult<std::unique_ptr<WebFlight>> WebFlight::start(const WebFlightOptions& options, std::int64_t now_ns) {
    TrainingFlight loaded = VH_TRY(load_training_flight(options.archive_path, options.route_path));
    std::unique_ptr<WebFlight> flight(new WebFlight(
        make_flight_context(std::move(loaded), options.width, options.height, options.chase_view, options.demo),
        options));
    flight->session_.emplace(flight->context_, flight->window_, flight->setup_, &flight->files_, flight->stopwatch_,
                             now_ns);
    return flight;
}

WebFlight::WebFlight(FlightContext context, const WebFlightOptions& options)
    : context_(std::move(context)), files_(options.utc_offset_minutes), settings_(options.settings) {
    SettingsRead read = read_web_settings(settings_);
    for (const SettingsProblem& problem : read.problems)
        setup_.warnings.push_back(escape_text(settings_warning(kSettingsName, problem)));
    setup_.settings = read.settings;
    setup_.remember = [this](bool muted, bool fullscreen) { return remember(muted, fullscreen); };
}

Status WebFlight::remember(bool muted, bool fullscreen) {
    const std::string name(kSettingsName);
    if (settings_.size() > kMaxSettingsFileSize)
        return std::unexpected(name + ": " + std::string(kTooLarge) + std::string(kLeftAsItIs));
    const auto changed = remembered_settings(settings_, muted, fullscreen);
    if (!changed) {
        const SettingsProblem& p = changed.error();
        const std::string where = p.line == 0 ? name : name + ":" + std::to_string(p.line);
        return std::unexpected(where + ": " + p.what + std::string(kLeftAsItIs));
    }
    if (*changed != settings_) {
        settings_ = *changed;
        settings_changed_ = true;
    }
    return {};
}

std::optional<std::string> WebFlight::take_settings() {
    if (!settings_changed_) return std::nullopt;
    settings_changed_ = false;
    return settings_;
}

}  // namespace vh
