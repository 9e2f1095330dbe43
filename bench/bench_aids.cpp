// What the training aids cost a frame: each pose of bench_render drawn with
// every aid off, exactly as the program draws it, and with every aid on: the
// heading cue, the corner map with a minute of track and the best run's whole
// track, the ghost a second ahead on the same line of sight (nearer the
// camera it would draw more), and a checkpoint's note. After the run the
// best time of each pose with the aids on is printed as a multiple of its
// time without.
//
// The budget: with every aid on, the worst pose at 1280 x 720 costs at most
// a tenth more.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/flight_context.hpp"
#include "best_times.hpp"
#include "render_poses.hpp"
#include "start_context.hpp"
#include "flight/flight.hpp"
#include "render/aid_panels.hpp"
#include "render/aids_frame.hpp"
#include "render/frame.hpp"
#include "render/ghost.hpp"
#include "render/heading_cue.hpp"
#include "render/map_ground.hpp"
#include "render/map_view.hpp"
#include "render/moving_map.hpp"

namespace {

using namespace vh;

using bench::Pose;
using bench::start_context;

// Everything the aids draw for a pose, made once.
struct AidsOn {
    MapLayer layer;
    MapGround ground;
    GhostModel ghost;
    WorldPoint start;
    MapTrack track, ghost_track;
    std::vector<PanelLine> note;

    explicit AidsOn(const FlightContext& context)
        : layer(context.terrain),
          ghost(context.aircraft),
          start(start_position(context.terrain)),
          track(static_cast<float>(context.terrain.width()), static_cast<float>(context.terrain.height())),
          ghost_track(track),
          note(confirmation_lines(2, false, 14.2f, -1.2f)) {}

    AidsFrame frame(const FlightState& flight, float rotor) {
        // A minute behind the helicopter, ten samples a second, and the best
        // run's line a little to the side, on to as far again ahead: made
        // once, as the program keeps them.
        const float back_x = -std::sin(flight.heading), back_z = -std::cos(flight.heading);
        const bool made = !track.empty();
        for (int i = 600; i >= 0 && !made; --i) {
            const float d = 2.4f * static_cast<float>(i);
            track.push_back({.x = flight.x + back_x * d, .z = flight.z + back_z * d, .colour = kMapTrackColour,
                             .breaks = false});
        }
        for (int i = -600; i <= 600 && !made; ++i) {
            const float d = 2.4f * static_cast<float>(i);
            ghost_track.push_back({.x = flight.x + back_x * d + 3, .z = flight.z + back_z * d,
                                   .colour = kMapGhostTrackColour, .breaks = false});
        }
        AidsFrame aids;
        aids.heading_cue = true;
        aids.rotor_phase = rotor;
        // A second ahead at cruising speed, straight on.
        aids.ghost = TrackSample{.time = 0, .x = flight.x - back_x * 24, .z = flight.z - back_z * 24,
                                 .altitude = flight.altitude, .heading = flight.heading};
        aids.ghost_model = &ghost;
        aids.map = MovingMap{.layer = &layer,
                             .ground = &ground,
                             .size = MapSize::Corner,
                             .heading_up = true,
                             .zoom = kDefaultMapZoom,
                             .start = start,
                             .track = &track,
                             .ghost_track = &ghost_track,
                             .ghost = aids.ghost};
        aids.note = note;
        return aids;
    }
};

void draw(FlightContext& context, const Pose& pose, float rotor, AidsOn* aids) {
    if (!aids) return bench::draw_pose(context, pose, rotor);
    std::optional<ChaseRequest> chase;
    if (pose.orbit) chase.emplace(ChaseRequest{context.aircraft, *pose.orbit, rotor});
    draw_frame_with_aids(context.framebuffer, context.text_scale, context.terrain, pose.flight, context.training,
                         chase, pose.panel, kHudHintLines, aids->frame(pose.flight, rotor));
}

void frame(benchmark::State& state, Pose (*pose_of)(const FlightContext&), bool with_aids) {
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
    FlightContext& context = start_context(w, h);
    const Pose pose = pose_of(context);
    std::optional<AidsOn> aids;
    if (with_aids) aids.emplace(context);
    float rotor = 0;
    for (auto _ : state) {
        draw(context, pose, rotor += 0.3f, aids ? &*aids : nullptr);
        benchmark::DoNotOptimize(context.framebuffer.pixels.data());
        benchmark::ClobberMemory();
    }
}

// Each aid alone over the near-mountain pose's frame at 1280 x 720, to see
// where the time goes.
enum class Part { Cue, Map, MapTracks, Ghost, Note };
void part(benchmark::State& state, Part which) {
    FlightContext& context = start_context(1280, 720);
    const Pose pose = bench::near_mountain(context);
    AidsOn aids(context);
    draw(context, pose, 0.3f, nullptr);
    Framebuffer& fb = context.framebuffer;
    const AidsFrame frame = aids.frame(pose.flight, 0.3f);
    const Camera camera = Camera::chase(fb.height, context.terrain, pose.flight, *pose.orbit);
    MovingMap map = *frame.map;
    if (which == Part::Map) map.track = map.ghost_track = nullptr;
    for (auto _ : state) {
        switch (which) {
        case Part::Cue: draw_heading_cue(fb, context.text_scale, pose.flight, camera); break;
        case Part::Map:
        case Part::MapTracks: draw_moving_map(fb, context.text_scale, pose.flight, context.training, map); break;
        case Part::Ghost: aids.ghost.draw(fb, context.terrain, camera, *frame.ghost, 0.3f); break;
        case Part::Note: draw_note_above(fb, context.text_scale, frame.note, 600); break;
        }
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}

// Prints each pose's best time with the aids on beside its time without.
class AidsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                times_[run.run_name.function_name + " " + run.run_name.args] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nBest CPU time of each pose with every aid off and on:\n");
        for (const auto& [name, off] : times_) {
            if (!name.starts_with("aids_off/")) continue;
            const auto on = times_.find("aids_on/" + name.substr(9));
            if (on == times_.end()) continue;
            std::printf("  %-36s off %9.1f us   on %9.1f us   %+6.1f %%\n", name.substr(9).c_str(), off, on->second,
                        100.0 * (on->second / off - 1.0));
        }
    }

private:
    std::map<std::string, double> times_;
};

void pose_sizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
    bench::best_of(b, 7);
}

}  // namespace

int main(int argc, char** argv) {
    // Off and on side by side, pose by pose.
    for (const auto& [name, pose] : bench::kPoses) {
        for (const bool on : {false, true}) {
            const std::string label = std::string(on ? "aids_on/" : "aids_off/").append(name);
            benchmark::RegisterBenchmark(label.c_str(), [pose, on](benchmark::State& s) { frame(s, pose, on); })
                ->Apply(pose_sizes);
        }
    }
    const std::pair<const char*, Part> parts[] = {{"part/cue", Part::Cue}, {"part/map", Part::Map},
                                                  {"part/map_with_tracks", Part::MapTracks},
                                                  {"part/ghost", Part::Ghost}, {"part/note", Part::Note}};
    for (const auto& [name, which] : parts) {
        benchmark::RegisterBenchmark(name, [which](benchmark::State& s) { part(s, which); })
            ->Unit(benchmark::kMicrosecond)
            ->Apply([](benchmark::internal::Benchmark* b) { bench::best_of(b, 7); });
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    AidsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
