/*
 * Renders one still of the flight into a framebuffer. The scene is loaded and moved to the
 * requested pose, then drawn directly when no training aid is wanted. With aids, the autopilot
 * first flies the route step by step to produce the state, the track and the results that the aids
 * show. A ghost takes two more flights over the same scene, one for its position and one for its
 * whole track.
 */
#include "res/frame_picture.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/numeric.hpp"
#include "render/aids_frame.hpp"
#include "render/frame.hpp"
#include "training/run_log.hpp"

namespace vh::res {

TextResult<PosedFrame> pose_frame(const std::string& archive_path, const FrameRequest& request) {
    // A route file the user chose must fit; the built-in one is only a default.
    const UnfittingRoute unfitting = request.route_path ? UnfittingRoute::Refused : UnfittingRoute::Allowed;
    TrainingFlight scene = VH_TRY(load_training_flight(archive_path, request.route_path, unfitting));

    // A reference into the scene, so every change to the pose has to be made before the scene is
    // moved into the result.
    FlightState& flight = scene.flight;
    const float w = static_cast<float>(scene.terrain.width());
    const float d = static_cast<float>(scene.terrain.height());
    if (request.x) flight.x = wrap_float(*request.x, w);
    if (request.z) flight.z = wrap_float(*request.z, d);
    if (request.heading) flight.heading = wrap_angle(*request.heading);
    if (request.altitude) flight.altitude = *request.altitude;
    // This comes after the other pose values because the ground is sampled at the final x and z:
    // ground at 12 and an altitude of 30 give y 42.
    flight.y = scene.terrain.sample(flight.x, flight.z).height + flight.altitude;

    // The window turns the orbit before its first chase frame, which brings
    // the start yaw into [0, 2*pi).
    CameraOrbit orbit;
    orbit.yaw = wrap_angle(request.yaw.value_or(orbit.yaw));
    if (request.pitch) orbit.pitch = *request.pitch;
    return PosedFrame{.scene = std::move(scene), .orbit = orbit};
}

namespace {

// The autopilot's flight of the whole route in the self-test's steps, and
// its log.
struct Flown {
    // The state after the last step flown.
    FlightState flight;
    TrainingState training;
    RunLog log;
};

// Flies on copies, so the scene stays as it was and can be flown again from the same start. The
// scene must have a route, since it is dereferenced here. The flight ends at completion, at the
// time limit or when the steps run out, whichever comes first.
TextResult<Flown> fly(const TrainingFlight& scene, float seconds) {
    FlightState start = scene.flight;
    TrainingState training(*scene.route, start);
    Flown f{start, std::move(training), RunLog()};
    // The self-test's budget: 9000 steps an objective.
    const std::uint64_t steps = f.training.objective_total() * 9000;
    for (std::uint64_t i = 0; i < steps && !f.flight.completed; ++i) {
        // The time at the end of the step, while the autopilot below is given the time at its
        // beginning. With a limit of 0 even the first step is too late, so nothing is flown and
        // the track stays empty.
        const float time = static_cast<float>(i + 1) / kFramesPerSecond;
        if (time > seconds) break;
        const FlightInput input =
            autopilot(f.flight, f.training.landing_leg(), static_cast<float>(i) / kFramesPerSecond);
        // The order matters: the training judges the position just reached, and the log then
        // records both as they stand after the step.
        step_flight(f.flight, scene.terrain, input, kFrameStep);
        VH_TRY(f.training.tick(f.flight));
        f.log.step(time, f.flight, f.training);
    }
    return f;
}

MapTrack map_track(const Terrain& terrain, const std::vector<TrackSample>& track, std::uint32_t colour) {
    MapTrack points(static_cast<float>(terrain.width()), static_cast<float>(terrain.height()));
    for (const TrackSample& s : track) points.push_back({.x = s.x, .z = s.z, .colour = colour, .breaks = false});
    return points;
}

// The frame with the aids the request asks for.
TextResult<RenderedFrame> render_with_aids(const std::string& archive_path, const FrameRequest& request) {
    // The pose is loaded here for its scene and camera orbit; the flight drawn is the one flown
    // below.
    PosedFrame posed = VH_TRY(pose_frame(archive_path, request));
    TrainingFlight& scene = posed.scene;
    // pose_frame lets a built-in route that does not fit pass, but the autopilot needs a route to
    // fly, so here it is an error.
    if (scene.point_off_terrain) return std::unexpected(std::string("the route does not fit the terrain"));
    // The full results take precedence over a given time, with a limit so large that completion or
    // the step budget ends the flight first. When neither is asked for, the limit is 0 and no step
    // is flown.
    const float seconds = request.results ? 1e9f : request.flown.value_or(0.0f);
    Flown flown = VH_TRY(fly(scene, seconds));
    FlightState& flight = flown.flight;
    // The pose options apply to the flight flown.
    const FrameRequest& r = request;
    const float w = static_cast<float>(scene.terrain.width()), d = static_cast<float>(scene.terrain.height());
    if (r.x) flight.x = wrap_float(*r.x, w);
    if (r.z) flight.z = wrap_float(*r.z, d);
    if (r.heading) flight.heading = wrap_angle(*r.heading);
    if (r.altitude) flight.altitude = *r.altitude;
    flight.y = scene.terrain.sample(flight.x, flight.z).height + flight.altitude;

    RenderedFrame result{.picture = Framebuffer(request.width, request.height), .note = std::nullopt};
    Framebuffer& framebuffer = result.picture;
    const std::uint32_t text_scale = std::max<std::uint32_t>(1, request.width / 640);
    // Left empty for the cockpit view.
    std::optional<ChaseRequest> chase;
    if (!request.cockpit) chase.emplace(ChaseRequest{scene.aircraft, posed.orbit, request.rotor_phase});

    AidsFrame aids;
    aids.heading_cue = request.cue;
    aids.rotor_phase = request.rotor_phase;
    // The layer, the ghost's track and its model are declared out here, not in the blocks that
    // fill them, because the aids keep pointers to them until the frame is drawn.
    std::optional<MapLayer> layer;
    const MapTrack track = map_track(scene.terrain, flown.log.track(), kMapTrackColour);
    std::optional<MapTrack> ghost_track;
    std::optional<GhostModel> ghost_model;
    // The time of the last track sample, not the one asked for: a flight that completed early
    // counts from its end.
    const float now = flown.log.track().empty() ? 0.0f : flown.log.track().back().time;
    if (request.ghost) {
        // The ghost is flown afresh from the start and not continued from the first flight. With
        // the track ending at 10 seconds and a ghost of 5, this flight runs to 15.
        const Flown ahead = VH_TRY(fly(scene, now + *request.ghost));
        if (!ahead.log.track().empty()) {
            aids.ghost = ahead.log.track().back();
            // A third flight, without a practical time limit, gives the map the ghost's track over
            // the whole route.
            const Flown whole = VH_TRY(fly(scene, 1e9f));
            ghost_track = map_track(scene.terrain, whole.log.track(), kMapGhostTrackColour);
            ghost_model.emplace(scene.aircraft);
            aids.ghost_model = &*ghost_model;
        }
    }
    // This has to follow the ghost block, since the map takes over the ghost's position and track
    // from it.
    if (request.map) {
        layer.emplace(scene.terrain);
        aids.map = MovingMap{.layer = &*layer,
                             .size = *request.map,
                             .heading_up = request.heading_up,
                             .zoom = request.zoom,
                             .start = start_position(scene.terrain),
                             .track = &track,
                             .ghost_track = ghost_track ? &*ghost_track : nullptr,
                             .ghost = aids.ghost};
    }
    std::vector<PanelLine> below;
    ScreenPanel panel = request.panel;
    // A flight that ran out of steps has no results to show, and the panel the request named
    // stays.
    if (request.results && flown.log.completed()) {
        // There is no earlier run to compare with, so the best total and the leg differences are
        // empty and the run counts as a new best.
        RunResults results{.total = flown.log.total(), .legs = flown.log.legs(), .best_total = std::nullopt,
                           .leg_differences = {}, .new_best = true, .landing = flown.log.landing()};
        below = results_lines(results, below_panel_columns(text_scale));
        panel = ScreenPanel::Completion;
        aids.below_panel = below;
    }
    draw_frame_with_aids(framebuffer, text_scale, scene.terrain, flight, flown.training, chase, panel, kHudHintLines,
                         aids);
    return result;
}

}  // namespace

TextResult<RenderedFrame> render_frame(const std::string& archive_path, const FrameRequest& request) {
    // One aid is enough to take the other path, and a flown time of 0 counts as given.
    if (request.aids()) return render_with_aids(archive_path, request);
    const PosedFrame posed = VH_TRY(pose_frame(archive_path, request));
    const TrainingFlight& scene = posed.scene;
    RenderedFrame result{.picture = Framebuffer(request.width, request.height), .note = std::nullopt};
    Framebuffer& framebuffer = result.picture;
    const std::uint32_t text_scale = std::max<std::uint32_t>(1, request.width / 640);
    std::optional<ChaseRequest> chase;
    if (!request.cockpit) chase.emplace(ChaseRequest{scene.aircraft, posed.orbit, request.rotor_phase});
    // Only the built-in route can get this far without fitting, because pose_frame refuses a route
    // file that does not. The frame is then still drawn, and the note tells the user what it
    // lacks.
    if (scene.point_off_terrain) {
        draw_frame_without_objective(framebuffer, text_scale, scene.terrain, scene.flight, scene.training, chase,
                                     request.panel);
        result.note = "note: point " + std::to_string(*scene.point_off_terrain) +
                      " of the built-in route lies off this terrain; the frame shows no objective";
    } else {
        draw_frame(framebuffer, text_scale, scene.terrain, scene.flight, scene.training, chase, request.panel);
    }
    return result;
}

}  // namespace vh::res
