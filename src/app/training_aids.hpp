#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/courses.hpp"
#include "app/flight_context.hpp"
#include "app/player_files.hpp"
#include "app/settings.hpp"
#include "app/window.hpp"
#include "render/aids_frame.hpp"
#include "render/frame.hpp"
#include "render/ghost.hpp"
#include "render/map_ground.hpp"
#include "render/map_view.hpp"
#include "training/best_run.hpp"
#include "training/run_log.hpp"

namespace vh {

// The training aids of a flight session: the heading cue, the moving map,
// the checkpoint confirmations, the ghost of the best run, the results of
// a completed flight and the best runs kept between flights; and the
// courses the briefing offers. Each aid has a key and is remembered in the
// settings; with every aid off and no course picked, a frame is drawn as
// without them.
class TrainingAids {
public:
    // `keep_bests`: the player flies, so a completed flight that beats the
    // best is kept (the autopilot's flights are not the player's). Bests
    // are read and kept through `files` when it keeps them at all.
    TrainingAids(const FlightContext& context, const PlayerSetup& setup, PlayerFiles* files, bool keep_bests);

    // The courses (the built-in route first); none when the route was given.
    const CourseList& courses() const { return courses_; }
    std::size_t course() const { return course_; }
    // The course the settings name, when it is not the one flown.
    std::optional<std::size_t> remembered_course() const;

    // Reads the aids' keys, and on the briefing screen the course keys:
    // the course picked, when another one was.
    std::optional<std::size_t> read_input(const FrameWindow& window, bool briefing);

    // A new attempt at the route the context now flies: after a restart, or
    // with another course (`course`, when picked).
    void restart(const FlightContext& context, std::optional<std::size_t> course = std::nullopt);

    // The flight after a step and the training's tick, `time` seconds after
    // it began.
    void flight_step(const FlightContext& context, float time, std::int64_t now_ns);

    // Whether a frame with this panel shows anything of the aids.
    bool shown(ScreenPanel panel) const;
    // Whether the briefing lists the courses: once the player has turned
    // through them, or when the settings name one; the first briefing is
    // otherwise the same as without courses.
    bool course_panel() const { return course_panel_; }

    // The frame with the aids, `time` seconds into the flight.
    void draw(FlightContext& context, float rotor_phase, ScreenPanel panel, std::span<const std::string_view> hints,
              float time, std::int64_t now_ns);

    // A note for the player (a best run that could not be read or kept, the
    // settings not remembered), once.
    std::optional<std::vector<std::string>> take_note();

    const AidSettings& settings() const { return aids_; }
    bool map_large() const { return large_map_; }
    // The best run of the route flown now, if there is one.
    const std::optional<BestRun>& best() const { return best_; }
    const RunLog& log() const { return log_; }
    // The last checkpoint's note, the last completed flight's results and
    // the course's lines, as they are shown.
    std::span<const PanelLine> confirmation() const { return confirmation_; }
    std::span<const PanelLine> results() const { return results_; }
    std::span<const PanelLine> course_lines() const { return course_lines_; }

    // How long a confirmation stays on screen.
    static constexpr std::int64_t kConfirmationNs = 3'000'000'000;

private:
    void load_best(const FlightContext& context);
    void remember();
    void note(std::string first, std::string second);
    void finish(const FlightContext& context);

    PlayerFiles* files_;
    bool keep_bests_;
    AidSettings aids_;
    bool keypad_zooms_;
    std::function<Status(const AidSettings&, std::string_view)> remember_;
    CourseList courses_;
    std::size_t course_ = 0;
    std::string remembered_course_;
    bool course_panel_ = false;
    bool large_map_ = false;

    std::uint64_t terrain_digest_;
    std::optional<std::uint64_t> best_route_;  // the route whose best was looked for
    std::optional<BestRun> best_;
    MapTrack ghost_track_;

    RunLog log_;
    MapTrack track_;
    std::vector<PanelLine> confirmation_;
    std::optional<std::int64_t> confirmation_until_;
    std::vector<PanelLine> results_;
    std::vector<PanelLine> course_lines_;
    std::string course_keys_;  // "PGUP/PGDN"

    std::optional<MapLayer> layer_;
    MapGround ground_;
    std::optional<GhostModel> ghost_model_;
    std::optional<std::vector<std::string>> note_;
};

}  // namespace vh
