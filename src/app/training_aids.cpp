/*
 * Keeps the state of the training aids between frames and turns it into what a frame shows. Key
 * presses change the aid settings and pick courses; flight steps feed the run log, whose samples
 * become the map's track and whose finished legs are compared with the best run. The step that
 * completes the flight builds the results and may replace the best. Drawing gathers all this into
 * one AidsFrame. A new attempt or another route has to go through restart() before its first step,
 * as the log, the track and the loaded best belong to one route.
 */
#include "app/training_aids.hpp"

#include <algorithm>
#include <utility>

#include "core/digest.hpp"
#include "core/numeric.hpp"
#include "flight/flight.hpp"

namespace vh {
namespace {

bool pressed(const FrameWindow& window, Key key) { return window.was_key_pressed(key); }

MapTrackPoint track_point(const TrackSample& s, std::uint32_t colour) {
    return {.x = s.x, .z = s.z, .colour = colour, .breaks = false};
}

}  // namespace

// The file access is dropped when it keeps no best runs, so a null files_ means no bests are read
// or written. With files but without keep_bests, a best is still read and flown against, but never
// replaced. keep_bests_ is computed from files_, which must stay declared before it.
TrainingAids::TrainingAids(const FlightContext& context, const PlayerSetup& setup, PlayerFiles* files, bool keep_bests)
    : files_(files && files->keeps_best_runs() ? files : nullptr),
      keep_bests_(keep_bests && files_),
      aids_(setup.settings.aids),
      keypad_zooms_(keypad_zooms(setup.settings)),
      remember_(setup.remember_aids),
      remembered_course_(setup.settings.course),
      terrain_digest_(context.terrain.digest()),
      ghost_track_(static_cast<float>(context.terrain.width()), static_cast<float>(context.terrain.height())),
      track_(static_cast<float>(context.terrain.width()), static_cast<float>(context.terrain.height())) {
    if (!setup.courses.empty()) {
        courses_ = CourseList::of(setup.courses, context.terrain);
        if (!courses_.problems.empty()) {
            std::string more;
            // The note shows the first problem and counts the rest: three problems give "+2" as
            // its second line.
            if (courses_.problems.size() > 1) more.append("+").append(std::to_string(courses_.problems.size() - 1));
            note(std::string("CURSO IGNORADO: ").append(courses_.problems.front()), more);
        }
    }
    course_panel_ = courses_.courses.size() > 1 && !remembered_course_.empty();
    const KeyNames keys = key_names(setup.settings);
    course_keys_ = keys.course_previous + "/" + keys.course_next;
    // An hour of samples, and the point where the helicopter is now.
    track_.reserve(36'001);
    // Comes last: it builds the course lines from the course keys and looks up the best run with
    // the files and the terrain digest set above.
    restart(context);
}

std::optional<std::size_t> TrainingAids::remembered_course() const {
    if (courses_.courses.size() < 2 || remembered_course_.empty()) return std::nullopt;
    const std::size_t i = courses_.index_of(remembered_course_);
    return i != course_ ? std::optional<std::size_t>(i) : std::nullopt;
}

// Changes the aids by the keys pressed and saves them only when a remembered value differs
// afterwards: zooming at the end of the range, or resizing a map that is already on, writes
// nothing. A picked course is returned, not flown; course_ changes once the caller hands the index
// to restart().
std::optional<std::size_t> TrainingAids::read_input(const FrameWindow& window, bool briefing) {
    const AidSettings before = aids_;
    if (pressed(window, Key::H)) aids_.heading_cue = !aids_.heading_cue;
    if (pressed(window, Key::N)) aids_.map = !aids_.map;
    if (pressed(window, Key::Tab)) {
        // Enlarging a map that is off shows it enlarged.
        large_map_ = aids_.map ? !large_map_ : true;
        aids_.map = true;
    }
    if (pressed(window, Key::Minus) || (keypad_zooms_ && pressed(window, Key::KeypadMinus)))
        aids_.map_zoom = std::min(aids_.map_zoom + 1, kMapZoomLevels);
    // The value is raised to 2 before 1 is taken off, so the unsigned zoom never drops below 1: 3
    // becomes 2, and 1 stays 1.
    if (pressed(window, Key::Equals) || (keypad_zooms_ && pressed(window, Key::KeypadPlus)))
        aids_.map_zoom = std::max<std::uint32_t>(aids_.map_zoom, 2) - 1;
    if (pressed(window, Key::C)) aids_.confirmations = !aids_.confirmations;
    if (pressed(window, Key::G)) aids_.ghost = !aids_.ghost;
    // Turning the map off forgets its enlargement, so the map key brings it back in the corner.
    if (!aids_.map) large_map_ = false;

    std::optional<std::size_t> picked;
    const std::size_t n = courses_.courses.size();
    if (briefing && n > 1) {
        // Both directions wrap around. Adding n first keeps the unsigned index from going below
        // zero: of 4 courses, going back from 0 gives (0 + 4 - 1) % 4 = 3.
        if (pressed(window, Key::PageDown)) picked = (course_ + 1) % n;
        else if (pressed(window, Key::PageUp)) picked = (course_ + n - 1) % n;
    }
    if (picked) {
        remembered_course_ = courses_.courses[*picked].name;
        course_panel_ = true;
    }
    if (aids_ != before || picked) remember();
    return picked;
}

// A failed save is only noted; the choice stays in force for this session.
void TrainingAids::remember() {
    if (!remember_) return;
    if (const Status saved = remember_(aids_, remembered_course_); !saved)
        note("FALHA AO SALVAR A CONFIGURACAO:", saved.error());
}

// Only one note waits at a time: a later one replaces it until take_note() hands it out.
void TrainingAids::note(std::string first, std::string second) {
    note_ = std::vector<std::string>{std::move(first)};
    if (!second.empty()) note_->push_back(std::move(second));
}

// The exchange empties the note; a plain move would leave the optional engaged, and the note would
// seem to be there again.
std::optional<std::vector<std::string>> TrainingAids::take_note() { return std::exchange(note_, std::nullopt); }

// Without a course the index stays as it is. The aids, the zoom and the map's size outlast the
// attempt; its log, track, results and confirmation do not.
void TrainingAids::restart(const FlightContext& context, std::optional<std::size_t> course) {
    if (course) course_ = *course;
    log_.clear();
    track_.clear();
    results_.clear();
    confirmation_.clear();
    confirmation_until_.reset();
    if (courses_.courses.size() > 1) {
        const Course& c = courses_.courses[course_];
        // The vh:: is needed because the member function of the same name hides the free one.
        course_lines_ = vh::course_lines(course_, courses_.courses.size(), c.title, c.length, course_keys_);
    }
    load_best(context);
}

// Looks for the best run once per route. The route is marked before the file is read, so a bad
// file is noted once and not at each restart, and a best just flown stays in memory on the same
// route.
void TrainingAids::load_best(const FlightContext& context) {
    if (best_route_ == context.route_digest) return;
    best_route_ = context.route_digest;
    best_.reset();
    ghost_track_.clear();
    if (!files_) return;
    const std::string name = best_run_name(context.route_digest, terrain_digest_);
    const auto text = files_->read_best_run(name);
    if (!text) {
        note("RECORDE IGNORADO:", text.error());
        return;
    }
    // Reading worked but there is no best run yet, which is no problem to note.
    if (!*text) return;
    auto run = parse_best_run(**text);
    if (!run) {
        note("RECORDE IGNORADO:", name + ": " + run.error());
        return;
    }
    // A file under another name than its own, or of another route's
    // objectives, is not this route's best.
    if (run->route_digest != context.route_digest || run->terrain_digest != terrain_digest_ ||
        run->legs.size() != context.training.objective_total()) {
        note("RECORDE IGNORADO:", name + ": not the best run of this route and terrain");
        return;
    }
    best_ = std::move(*run);
    for (const TrackSample& s : best_->track) ghost_track_.push_back(track_point(s, kMapGhostTrackColour));
}

void TrainingAids::flight_step(const FlightContext& context, float time, std::int64_t now_ns) {
    // Taken before the step, so that finish() runs just once, on the step that completes the
    // flight.
    const bool was_completed = log_.completed();
    const std::optional<std::uint64_t> confirmed = log_.step(time, context.flight, context.training);
    // Copies only the samples the log has gained. This counts on both tracks having equal length,
    // which is why draw() takes its extra point off again.
    for (std::size_t i = track_.size(); i < log_.track().size(); ++i)
        track_.push_back(track_point(log_.track()[i], kMapTrackColour));
    if (confirmed && aids_.confirmations) {
        const std::uint64_t k = *confirmed;
        std::optional<float> difference;
        // Objectives count from 1, the legs from 0. A leg of 41.0 against 43.5 gives -2.5, so a
        // negative difference is a faster leg.
        if (best_ && k <= best_->legs.size()) difference = log_.legs()[k - 1] - best_->legs[k - 1];
        const bool landing = context.training.has_landing() && k == context.training.objective_total();
        confirmation_ = confirmation_lines(k, landing, log_.legs()[k - 1], difference);
        confirmation_until_ = now_ns + kConfirmationNs;
    }
    if (log_.completed() && !was_completed) finish(context);
}

// The differences are taken before the best is replaced, so the results compare with the previous
// best even when this run becomes the new one.
void TrainingAids::finish(const FlightContext& context) {
    RunResults r;
    r.total = log_.total();
    r.legs = log_.legs();
    r.landing = log_.landing();
    if (best_) {
        r.best_total = best_->total;
        for (std::size_t i = 0; i < r.legs.size(); ++i)
            r.leg_differences.push_back(i < best_->legs.size() ? std::optional<float>(r.legs[i] - best_->legs[i])
                                                               : std::nullopt);
    }
    // An equal total does not beat the best; without a best, every completed run does.
    const bool beaten = !best_ || r.total < best_->total;
    // Best runs are kept for the aids: a flight with every aid off writes
    // nothing, as the program without the aids.
    if (keep_bests_ && beaten && aids_.any()) {
        BestRun run{.route_digest = context.route_digest,
                    .terrain_digest = terrain_digest_,
                    .total = r.total,
                    .legs = r.legs,
                    .track = log_.track()};
        r.new_best = true;
        const Status kept = files_->write_best_run(best_run_name(run.route_digest, run.terrain_digest), best_run_text(run));
        if (!kept) note("FALHA AO SALVAR O RECORDE:", kept.error());
        // The next attempt is measured against this one, kept or not.
        best_ = std::move(run);
        ghost_track_.clear();
        for (const TrackSample& s : best_->track) ghost_track_.push_back(track_point(s, kMapGhostTrackColour));
    }
    // Built even with every aid off, so an aid turned on at the completion screen can still show
    // them.
    results_ = results_lines(r, below_panel_columns(context.text_scale));
}

bool TrainingAids::shown(ScreenPanel panel) const {
    return aids_.any() || (panel == ScreenPanel::Briefing && course_panel_);
}

// The frame borrows pointers to members and to the local ghost, so it is used up within this call.
// The ghost flies only while no panel is up and the flight is not completed.
void TrainingAids::draw(FlightContext& context, float rotor_phase, ScreenPanel panel,
                        std::span<const std::string_view> hints, float time, std::int64_t now_ns) {
    const FlightState& flight = context.flight;
    AidsFrame frame;
    frame.heading_cue = aids_.heading_cue;
    frame.rotor_phase = rotor_phase;
    const bool flying = panel == ScreenPanel::None && !flight.completed;
    std::optional<TrackSample> ghost;
    if (aids_.ghost && best_ && flying)
        ghost = track_at(best_->track, time, static_cast<float>(context.terrain.width()),
                         static_cast<float>(context.terrain.height()));
    if (ghost) {
        if (!ghost_model_) ghost_model_.emplace(context.aircraft);
        frame.ghost_model = &*ghost_model_;
        frame.ghost = ghost;
    }
    // The track runs on to where the helicopter is now.
    const bool live = panel == ScreenPanel::None && !track_.empty();
    if (live) track_.push_back({.x = flight.x, .z = flight.z, .colour = kMapTrackColour, .breaks = false});
    if (aids_.map) {
        // The map layer, like the ghost model, is made on first use and then kept.
        if (!layer_) layer_.emplace(context.terrain);
        frame.map = MovingMap{.layer = &*layer_,
                              .ground = &ground_,
                              .size = large_map_ ? MapSize::Large : MapSize::Corner,
                              .heading_up = aids_.map_orientation == MapOrientation::Heading,
                              .zoom = aids_.map_zoom,
                              .start = start_position(context.terrain),
                              .track = &track_,
                              .ghost_track = aids_.ghost ? &ghost_track_ : nullptr,
                              .ghost = ghost};
    }
    // The completion's results say what the last note would.
    if (confirmation_until_ && now_ns < *confirmation_until_ && aids_.confirmations && panel == ScreenPanel::None)
        frame.note = confirmation_;
    if (panel == ScreenPanel::Completion && aids_.any()) frame.below_panel = results_;
    if (panel == ScreenPanel::Briefing && course_panel_) frame.below_panel = course_lines_;

    std::optional<ChaseRequest> chase;
    if (context.chase_view) chase.emplace(ChaseRequest{context.aircraft, context.orbit, rotor_phase});
    draw_frame_with_aids(context.framebuffer, context.text_scale, context.terrain, flight, context.training, chase,
                         panel, hints, frame);
    // Takes off the point added above, so flight_step() finds the track as long as the log's
    // again.
    if (live) track_.pop_back();
}

}  // namespace vh
