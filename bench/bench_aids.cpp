// What the training aids cost a frame: each pose of bench_render (the same
// poses, copied here so that the two files stay apart) drawn with every aid
// off, exactly as the program draws it, and with every aid on: the heading
// cue, the corner map with a minute of track and the best run's whole
// track, the ghost a second ahead on the same line of sight (the case that
// draws the most), and a checkpoint's note. After the run the best time of
// each pose with the aids on is printed as a multiple of its time without.
//
// The budget: with every aid on, the worst pose at 1280 x 720 costs at most
// a tenth more.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/flight_context.hpp"
#include "best_times.hpp"
#include "demo_world.hpp"
#include "desktop/prepare_flight.hpp"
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

const bench::DemoWorld& world() { return bench::demo_world(); }

FlightContext prepared(std::uint32_t width, std::uint32_t height) {
    const std::filesystem::path path = bench::write_demo_archive();
    LaunchOptions options;
    options.width = width;
    options.height = height;
    auto context = prepare_flight(options, path.string());
    std::filesystem::remove(path);
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        std::exit(1);
    }
    return std::move(*context);
}

FlightContext& start_context(std::uint32_t width, std::uint32_t height) {
    static std::map<std::pair<std::uint32_t, std::uint32_t>, FlightContext> contexts;
    auto found = contexts.find({width, height});
    if (found == contexts.end()) found = contexts.emplace(std::pair{width, height}, prepared(width, height)).first;
    return found->second;
}

// The poses of bench_render.
struct Pose {
    FlightState flight;
    std::optional<CameraOrbit> orbit;  // none: the cockpit view
    ScreenPanel panel = ScreenPanel::None;
};

constexpr CameraOrbit kCruiseOrbit{6.08f, 0.16f};

FlightState cruising() {
    FlightState f = place_at_start(world().terrain);
    f.altitude = 12.0f;
    f.heading = 0.35f;
    f.speed = 24.0f;
    f.y = world().terrain.sample(f.x, f.z).height + f.altitude;
    return f;
}

Pose cruise(const FlightContext&) { return {cruising(), kCruiseOrbit, ScreenPanel::Briefing}; }
Pose start_on_ground(const FlightContext& start) { return {start.flight, start.orbit, ScreenPanel::Briefing}; }
Pose near_mountain(const FlightContext& start) {
    const Terrain& terrain = start.terrain;
    const std::vector<std::uint8_t>& heights = terrain.heights();
    const auto peak = static_cast<std::uint32_t>(std::max_element(heights.begin(), heights.end()) - heights.begin());
    FlightState f = start.flight;
    const float depth = static_cast<float>(terrain.height());
    f.x = static_cast<float>(peak % terrain.width()) + 0.5f;
    f.z = std::fmod(static_cast<float>(peak / terrain.width()) + 0.5f - 45.0f + depth, depth);
    f.heading = 0.0f;
    f.altitude = 4.0f;
    f.speed = 20.0f;
    f.y = terrain.sample(f.x, f.z).height + f.altitude;
    return {f, start.orbit, ScreenPanel::None};
}
Pose highest_altitude(const FlightContext&) {
    FlightState f = cruising();
    f.altitude = 160.0f;
    f.y = world().terrain.sample(f.x, f.z).height + f.altitude;
    return {f, CameraOrbit{kCruiseOrbit.yaw, 0.03f}, ScreenPanel::None};
}
Pose cockpit(const FlightContext&) { return {cruising(), std::nullopt, ScreenPanel::None}; }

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
          track(static_cast<float>(context.terrain.width()), static_cast<float>(context.terrain.height())),
          ghost_track(track),
          start(start_position(context.terrain)),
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
    std::optional<ChaseRequest> chase;
    if (pose.orbit) chase.emplace(ChaseRequest{context.aircraft, *pose.orbit, rotor});
    if (!aids) {
        draw_frame(context.framebuffer, context.text_scale, context.terrain, pose.flight, context.training, chase,
                   pose.panel);
        return;
    }
    draw_frame_with_aids(context.framebuffer, context.text_scale, context.terrain, pose.flight, context.training,
                         chase, pose.panel, kHudHintLines, aids->frame(pose.flight, rotor));
}

void frame(benchmark::State& state, const std::function<Pose(const FlightContext&)>& pose_of, bool with_aids) {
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
    const Pose pose = near_mountain(context);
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
    const std::pair<const char*, Pose (*)(const FlightContext&)> poses[] = {
        {"cruise", cruise},
        {"start_on_ground", start_on_ground},
        {"near_mountain", near_mountain},
        {"highest_altitude", highest_altitude},
        {"cockpit", cockpit},
    };
    // Off and on side by side, pose by pose.
    for (const auto& [name, pose] : poses) {
        for (const bool on : {false, true}) {
            const std::string label = std::string(on ? "aids_on/" : "aids_off/") + name;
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
