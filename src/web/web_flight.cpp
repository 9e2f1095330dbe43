/*
 * Builds one session for the page, which is a flight, a replay or the route editor, and drives it
 * frame by frame. Each start function loads its files first, then makes the WebFlight, whose
 * constructor reads the settings text, and last puts the session in place over the context,
 * window, setup and stopwatch of that same object. The setup's callbacks and the context's
 * recorder pointer also lead back into the object, so it lives on the heap and must not move.
 * Remembered settings wait for take_settings(), while finished records go out through WebFiles.
 */
#include "web/web_flight.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/courses.hpp"
#include "core/digest.hpp"
#include "core/file_read.hpp"
#include "core/safe_text.hpp"
#include "training/flight_record.hpp"
#include "training/flight_replay.hpp"
#include "training/route.hpp"
#include "training/route_draft.hpp"
#include "training/training_flight.hpp"
#include "web/memory_record.hpp"

namespace vh {
namespace {

constexpr std::string_view kTooLarge = "larger than 64 KiB";
constexpr std::string_view kLeftAsItIs = "; the file is left as it is";

// The record the player opened, read whole before the replay starts, as
// the desktop reads the record of --replay.
TextResult<FlightReplay> read_replay(const std::string& path) {
    FlightReplay replay;
    // Rows are added while the file is being read, so an error part way through drops the partly
    // filled replay with the return.
    VH_TRY(visit_flight_record(path, [&replay](const FlightRecordRow& row) { replay.add(row); }));
    if (replay.empty()) return std::unexpected(path + ": holds no flight");
    return replay;
}

// The route file the editor starts on, as the desktop opens it.
TextResult<RouteDraft> open_route_draft(const std::string& path) {
    const auto bytes = read_small_file(path, kMaxRouteFileSize);
    if (!bytes) {
        const FileReadError& e = bytes.error();
        if (e.kind == FileReadError::Kind::NotRegularFile) return std::unexpected(path + ": not a regular file");
        if (e.kind == FileReadError::Kind::TooLarge)
            return std::unexpected(path + ": larger than 1 MiB, too large for a route file");
        // The remaining kinds of failure are told by the system's own text for the stored errno
        // value.
        return std::unexpected(path + ": " + std::strerror(e.os_error));
    }
    return VH_TRY_WITH(RouteDraft::parse(*bytes), prefixed(path));
}

// The file's name without its folders.
std::string file_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "routes/a.route" gives "a.route", and a path without a slash is already the name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

SettingsRead read_web_settings(std::string_view text) {
    if (text.size() > kMaxSettingsFileSize) return {Settings{}, {{0, std::string(kTooLarge)}}};
    return parse_settings(text);
}

TextResult<std::unique_ptr<WebFlight>> WebFlight::start(const WebFlightOptions& options, WebFiles& files,
                                                        std::int64_t now_ns) {
    TrainingFlight loaded = VH_TRY(load_training_flight(options.archive_path, options.route_path));
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<WebFlight> flight(new WebFlight(
        make_flight_context(std::move(loaded), options.width, options.height, options.chase_view, options.demo),
        options, files, WebMode::Flight));
    // The courses, unless the route was given.
    if (!options.route_path) flight->setup_.courses = options.courses;
    // The session is built from setup_, so the courses have to be in it before this line.
    flight->flight_.emplace(flight->context_, flight->window_, flight->setup_, &flight->files_, flight->stopwatch_,
                            now_ns);
    // The record's route is the one flown from the start: the course the
    // settings remember, when there is one.
    if (options.record) flight->start_record();
    return flight;
}

TextResult<std::unique_ptr<WebFlight>> WebFlight::start_replay(const WebFlightOptions& options,
                                                               const std::string& record_path, WebFiles& files,
                                                               std::int64_t now_ns) {
    // The record comes first, so a bad one is reported before the terrain is loaded.
    FlightReplay replay = VH_TRY(read_replay(record_path));
    TrainingFlight loaded = VH_TRY(load_training_flight(options.archive_path, options.route_path));
    std::unique_ptr<WebFlight> flight(new WebFlight(
        make_flight_context(std::move(loaded), options.width, options.height, options.chase_view, false), options,
        files, WebMode::Replay));
    FlightContext& context = flight->context_;
    // Without a route file given, the record is shown over the course it
    // was flown on, when the page serves it.
    if (!options.route_path && replay.origin() && replay.origin()->route != context.route_digest) {
        const CourseList list = CourseList::of(options.courses, context.terrain);
        for (const Course& course : list.courses) {
            // A course is recognised by the digest of its bytes, not by its name: a renamed file
            // still matches, an edited one does not. Entries without a name are passed over, and
            // the first match ends the search.
            if (course.name.empty() || Digest().add(course.bytes).value() != replay.origin()->route) continue;
            auto route = course.route();
            // These four fields change together so that the context describes one route. The
            // training state needs both the route and the new starting position, so the flight is
            // placed before it and the route is moved away only after it.
            context.flight = place_at_start(context.terrain);
            context.training = TrainingState(*route, context.flight);
            context.route = std::move(route);
            context.route_digest = replay.origin()->route;
            break;
        }
    }
    // When no course matched, the context still carries the digest of the route it was loaded
    // with, and the mismatch comes out here.
    VH_TRY_WITH(check_flight_record_origin(replay.origin(),
                                           {.route = context.route_digest, .terrain = context.terrain.digest()}),
                prefixed(record_path));
    // The replay is moved away here, so its origin has to be used before this point.
    flight->replay_.emplace(context, flight->window_, flight->setup_, &flight->files_, flight->stopwatch_, now_ns,
                            std::move(replay));
    // Recorded, the flight taken over with T is (never the record watched).
    if (options.record) flight->start_record();
    return flight;
}

TextResult<std::unique_ptr<WebFlight>> WebFlight::start_editor(const WebFlightOptions& options, WebFiles& files,
                                                               std::int64_t now_ns) {
    // No route path is passed on even when one was given: that file becomes the editor's draft
    // below, not the route of the loaded flight.
    TrainingFlight loaded = VH_TRY(load_training_flight(options.archive_path, std::nullopt, UnfittingRoute::Allowed));
    RouteDraft draft = RouteDraft::blank();
    std::string name(kNewRouteName);
    if (options.route_path) {
        draft = VH_TRY(open_route_draft(*options.route_path));
        name = file_name(*options.route_path);
    }
    std::unique_ptr<WebFlight> flight(new WebFlight(
        make_flight_context(std::move(loaded), options.width, options.height, options.chase_view, false), options,
        files, WebMode::Editor));
    // The editor is handed the route file, so this must exist first. The record option is not
    // looked at in this mode, so recorder_ stays empty and end() has nothing to offer.
    flight->route_file_.emplace(std::move(name), files);
    flight->editor_.emplace(flight->context_, flight->window_, flight->setup_, &flight->files_, *flight->route_file_,
                            flight->stopwatch_, now_ns, std::move(draft));
    return flight;
}

WebFlight::WebFlight(FlightContext context, const WebFlightOptions& options, WebFiles& files, WebMode mode)
    : mode_(mode), context_(std::move(context)), files_(files), settings_(options.settings) {
    // A problem in the settings does not stop the start; it becomes a warning line.
    SettingsRead read = read_web_settings(settings_);
    for (const SettingsProblem& problem : read.problems)
        setup_.warnings.push_back(escape_text(settings_warning(kSettingsName, problem)));
    setup_.settings = read.settings;
    setup_.remember = [this](bool muted, bool fullscreen) {
        return rewrite_settings([&](std::string_view text) { return remembered_settings(text, muted, fullscreen); });
    };
    setup_.remember_aids = [this](const AidSettings& aids, std::string_view course) {
        return rewrite_settings([&](std::string_view text) { return remembered_aids(text, aids, course); });
    };
}

// The change gets the current text and returns either the whole new text or a problem. On a
// problem settings_ stays untouched, and an unchanged text counts as success.
template <class Change>
Status WebFlight::rewrite_settings(Change&& change) {
    const std::string name(kSettingsName);
    // read_web_settings() gave the defaults for such a text, so it is not rewritten either.
    if (settings_.size() > kMaxSettingsFileSize)
        return std::unexpected(name + ": " + std::string(kTooLarge) + std::string(kLeftAsItIs));
    const auto changed = change(std::string_view(settings_));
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

// Several changes between two calls arrive as one text, the latest.
std::optional<std::string> WebFlight::take_settings() {
    if (!settings_changed_) return std::nullopt;
    settings_changed_ = false;
    return settings_;
}

bool WebFlight::running() const {
    if (flight_) return flight_->running();
    if (replay_) return replay_->running();
    // Each start function fills exactly one of the three sessions, so the editor is there when the
    // other two are not.
    return editor_->running();
}

Status WebFlight::frame(std::int64_t now_ns) {
    // The status is held until the end, so the record is switched even when the frame failed.
    Status framed;
    if (flight_) framed = flight_->frame(now_ns);
    else if (replay_) framed = replay_->frame(now_ns);
    else framed = editor_->frame(now_ns);
    // A course picked at the briefing is another route: its flights go to
    // a record of their own, since every row of a record names one route.
    if (recorder_ && context_.route_digest != recorded_route_) {
        // The old record must be offered first, because start_record() clears the text that holds
        // its rows.
        end_record();
        start_record();
    }
    return framed;
}

void WebFlight::start_record() {
    record_text_.clear();
    recorded_route_ = context_.route_digest;
    recorder_.emplace(std::make_unique<MemoryRecord>(record_text_),
                      FlightRecordOrigin{.route = recorded_route_, .terrain = context_.terrain.digest()});
    // The context holds a bare pointer into recorder_, so end_record() has to clear it before the
    // recorder is destroyed.
    context_.recorder = &*recorder_;
}

// Finishing comes before the offer so that the text is complete. A second call finds no recorder
// and does nothing.
void WebFlight::end_record() {
    if (!recorder_) return;
    // The memory takes every row: finishing cannot fail.
    (void)recorder_->finish();
    context_.recorder = nullptr;
    recorder_.reset();
    if (!record_text_.empty()) files_.offer_record(record_text_);
    record_text_.clear();
}

// The recording goes on and its text is kept, so a later offer contains these rows again.
bool WebFlight::offer_record() {
    if (!recorder_) return false;
    recorder_->flush();
    if (record_text_.empty()) return false;
    files_.offer_record(record_text_);
    return true;
}

// With the recorder gone, a later frame() does not begin a new record.
void WebFlight::end() { end_record(); }

}  // namespace vh
