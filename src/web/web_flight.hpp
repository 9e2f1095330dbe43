#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor_session.hpp"
#include "app/flight_context.hpp"
#include "app/flight_recorder.hpp"
#include "app/flight_session.hpp"
#include "app/replay_session.hpp"
#include "app/settings.hpp"
#include "app/training_aids.hpp"
#include "app/window.hpp"
#include "core/result.hpp"
#include "web/web_files.hpp"
#include "web/web_route_file.hpp"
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
    // desktop); none: the built-in route, and the courses are offered.
    std::optional<std::string> route_path;
    // The settings text as the page keeps it, in the settings file's
    // grammar; empty: the defaults.
    std::string settings;
    // The courses the page serves (routes/ beside it on the desktop).
    std::vector<CourseFile> courses;
    // The flight is recorded into memory (the desktop's --record), and
    // offered as a download.
    bool record = false;
};

// What runs in the page: a flight, the replay of a record, or the route
// editor (with its own flights).
enum class WebMode : std::uint8_t { Flight, Replay, Editor };

// One session in the page: the flight session, a replay or the route
// editor with the browser's window and files, from the archive the page
// holds under the desktop's name.
class WebFlight {
public:
    // The settings text is named so in its warnings, as a file would be.
    static constexpr std::string_view kSettingsName = "settings.ini";
    // The name a new route of the editor is offered under.
    static constexpr std::string_view kNewRouteName = "nova.route";

    // Loads the flight (terrain, route, helicopter) and starts it at
    // `now_ns`; the error is the loader's text, as the desktop prints it.
    static TextResult<std::unique_ptr<WebFlight>> start(const WebFlightOptions& options, WebFiles& files,
                                                        std::int64_t now_ns);
    // The record at `record_path` watched again (the desktop's --replay),
    // over the route file given, or else over the course or the built-in
    // route it was flown on. A record that is none, holds no flight, or was
    // flown on another route or terrain is refused as the desktop refuses it.
    static TextResult<std::unique_ptr<WebFlight>> start_replay(const WebFlightOptions& options,
                                                               const std::string& record_path, WebFiles& files,
                                                               std::int64_t now_ns);
    // The route editor on the archive's terrain: on the route file given,
    // whose saves are offered under its name, or on a new route.
    static TextResult<std::unique_ptr<WebFlight>> start_editor(const WebFlightOptions& options, WebFiles& files,
                                                               std::int64_t now_ns);

    WebFlight(const WebFlight&) = delete;
    WebFlight& operator=(const WebFlight&) = delete;

    WebMode mode() const { return mode_; }
    // The session goes on until Escape is held (the editor: until it is left).
    bool running() const;
    // One frame at `now_ns`; the error is a training tick's.
    Status frame(std::int64_t now_ns);
    // The session is over: its record, when it holds a row, is offered.
    void end();

    // Whether the flights are recorded, and the record so far offered as a
    // download: false when it holds no row yet.
    bool recording() const { return recorder_.has_value(); }
    bool offer_record();

    WebWindow& window() { return window_; }
    WebFiles& files() { return files_; }
    const FlightContext& context() const { return context_; }
    // The aids of the flight session, in a flight.
    const TrainingAids* aids() const { return flight_ ? &flight_->aids() : nullptr; }
    const ReplaySession* replay() const { return replay_ ? &*replay_ : nullptr; }
    const EditorSession* editor() const { return editor_ ? &*editor_ : nullptr; }

    // The settings text's problems, one warning line each.
    const std::vector<std::string>& warnings() const { return setup_.warnings; }
    // The settings text once the session has remembered something in it
    // (mute, fullscreen, an aid, the course); none when it has not changed
    // since last asked.
    std::optional<std::string> take_settings();

private:
    WebFlight(FlightContext context, const WebFlightOptions& options, WebFiles& files, WebMode mode);

    // The settings text changed as `change` changes it, every other byte kept.
    template <class Change>
    Status rewrite_settings(Change&& change);
    // A record of the route flown now begins.
    void start_record();
    // The record ends; it is offered when it holds a row.
    void end_record();

    WebMode mode_;
    FlightContext context_;
    WebWindow window_;
    WebFiles& files_;
    SteadyClock stopwatch_;
    std::string settings_;
    bool settings_changed_ = false;
    PlayerSetup setup_;
    // The record: its rows, and the recorder, of one route (a course picked
    // at the briefing starts a record of its own).
    std::string record_text_;
    std::optional<FlightRecorder> recorder_;
    std::uint64_t recorded_route_ = 0;
    std::optional<WebRouteFile> route_file_;
    // Made last: they refer to everything above. One of them runs.
    std::optional<FlightSession> flight_;
    std::optional<ReplaySession> replay_;
    std::optional<EditorSession> editor_;
};

// The settings text read as the desktop reads its file: every good line
// applies; a text larger than a settings file may be gives the defaults.
SettingsRead read_web_settings(std::string_view text);

}  // namespace vh
