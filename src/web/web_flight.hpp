#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/flight_context.hpp"
#include "app/flight_session.hpp"
#include "app/settings.hpp"
#include "app/window.hpp"
#include "core/result.hpp"
#include "web/web_files.hpp"
#include "web/web_window.hpp"

namespace vh {

// What the page asks a flight to be.
struct WebFlightOptions {
    // The archive the page serves or the player opened lies under the name
    // the desktop reads; tests name another.
    std::string archive_path = "RESOURCE.RES";
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool demo = false;
    bool chase_view = true;
    // A route file the page put beside the archive (the --training of the
    // desktop); none: the built-in route.
    std::optional<std::string> route_path;
    // The settings text as the page keeps it, in the settings file's
    // grammar; empty: the defaults.
    std::string settings;
    // Minutes east of UTC, for the names of screenshots.
    int utc_offset_minutes = 0;
};

// One flight in the page: the flight session with the browser's window and
// files, from the archive the page holds under the desktop's name.
class WebFlight {
public:
    // The settings text is named so in its warnings, as a file would be.
    static constexpr std::string_view kSettingsName = "settings.ini";

    // Loads the flight (terrain, route, helicopter) and starts it at
    // `now_ns`; the error is the loader's text, as the desktop prints it.
    static TextResult<std::unique_ptr<WebFlight>> start(const WebFlightOptions& options, std::int64_t now_ns);

    WebFlight(const WebFlight&) = delete;
    WebFlight& operator=(const WebFlight&) = delete;

    // The flight goes on until Escape is held.
    bool running() const { return session_->running(); }
    // One frame at `now_ns`; the error is a training tick's.
    Status frame(std::int64_t now_ns) { return session_->frame(now_ns); }

    WebWindow& window() { return window_; }
    WebFiles& files() { return files_; }
    const FlightContext& context() const { return context_; }

    // The settings text's problems, one warning line each.
    const std::vector<std::string>& warnings() const { return setup_.warnings; }
    // The settings text once the flight has remembered mute or fullscreen
    // in it; none when it has not changed since last asked.
    std::optional<std::string> take_settings();

private:
    WebFlight(FlightContext context, const WebFlightOptions& options);

    Status remember(bool muted, bool fullscreen);

    FlightContext context_;
    WebWindow window_;
    WebFiles files_;
    SteadyClock stopwatch_;
    std::string settings_;
    bool settings_changed_ = false;
    PlayerSetup setup_;
    // Made last: it refers to everything above.
    std::optional<FlightSession> session_;
};

// The settings text read as the desktop reads its file: every good line
// applies; a text larger than a settings file may be gives the defaults.
SettingsRead read_web_settings(std::string_view text);

}  // namespace vh
