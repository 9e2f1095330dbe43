/*
 * Flies a whole route by autopilot and checks the outcome. run_self_test first tries passes that
 * must be refused, on a flight of its own, then flies the context's route, times the drawing of
 * the finished flight, restarts the training and looks at the last picture. These steps share one
 * FlightContext, so their order matters: the restart check needs the progress fly_route made, and
 * the pixel check needs the frames the benchmark drew.
 */
#include "desktop/self_test.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>
#include <string>

#include "core/numeric.hpp"
#include "render/frame.hpp"

namespace vh {
namespace {

constexpr std::uint64_t kStepsPerObjective = 9000;
constexpr int kBenchmarkFrames = 10;
constexpr float kOrbitTurn = 0.62831855f;  // a tenth of a circle
constexpr float kPitchStep = 0.05f;

// A pass over a marker on the ground, and a pass over the second marker
// before the first, must both be refused.
Status check_training_rules(const FlightContext& context) {
    FlightState flight = place_at_start(context.terrain);
    TrainingState training(*context.route, flight);
    flight.x = flight.target_x;
    flight.z = flight.target_z;
    VH_TRY(training.tick(flight));
    if (training.current() != 0 || flight.completed)
        return std::unexpected("O treinamento aceitou uma passagem no solo");

    const auto& points = context.route->points;
    // A route of one point has no order to break.
    if (points.size() < 2) return {};
    const WorldPoint start = start_position(context.terrain);
    flight.x = start.x + points[1].dx;
    flight.z = start.z + points[1].dz;
    FlightInput climb;
    climb.climb = true;
    // Ten steps of climb make the second marker's refusal a matter of order, not height; the
    // altitude test below fails the check if they did not lift the flight far enough.
    for (int i = 0; i < 10; ++i) step_flight(flight, context.terrain, climb, kFrameStep);
    VH_TRY(training.tick(flight));
    if (!(flight.altitude > kAirborneAltitude) || training.current() != 0 || flight.completed)
        return std::unexpected("O treinamento aceitou uma passagem fora de ordem");
    return {};
}

}  // namespace

Status fly_route(FlightContext& context, std::ostream& out) {
    const std::uint64_t total = context.training.objective_total();
    std::uint64_t reported = context.training.current();
    // The steps are one shared budget, not a limit for each objective: with 3 objectives the loop
    // gives up after 27000 steps, however they were spent.
    for (std::uint64_t i = 0; i < total * kStepsPerObjective; ++i) {
        const FlightInput input =
            autopilot(context.flight, context.training.landing_leg(), static_cast<float>(i) / kFramesPerSecond);
        step_flight(context.flight, context.terrain, input, kFrameStep);
        VH_TRY(context.training.tick(context.flight));
        if (context.recorder) {
            // The input was chosen for time i, but the recorded state is the one after the step,
            // hence i + 1.
            context.recorder->record(static_cast<float>(i + 1) / kFramesPerSecond, context.flight,
                                     context.training.current());
        }
        if (context.training.current() > reported) {
            reported = context.training.current();
            out << "Ponto " << reported << '/' << total << " confirmado\n";
        }
        if (context.flight.completed) break;
    }
    if (!context.flight.completed || reported != total)
        return std::unexpected("O voo de teste terminou com " + std::to_string(reported) + "/" +
                               std::to_string(total) + " pontos");
    return {};
}

// Moves the camera on from where the last call left it: ten calls turn it about a full circle,
// while the pitch rises until it stays at kMaxOrbitPitch.
void draw_benchmark_frame(FlightContext& context, int frame) {
    context.orbit.yaw = wrap_angle(context.orbit.yaw + kOrbitTurn);
    context.orbit.pitch = std::min(std::max(context.orbit.pitch + kPitchStep, kMinOrbitPitch), kMaxOrbitPitch);
    draw_flight_frame(context, static_cast<float>(frame) * 0.3f, ScreenPanel::Completion);
}

namespace {

// Milliseconds per frame of ten frame-and-panel pairs.
double benchmark_frames(FlightContext& context, Clock& clock) {
    const std::int64_t start = clock.now_ns();
    for (int k = 0; k < kBenchmarkFrames; ++k) draw_benchmark_frame(context, k);
    // A clock that runs backwards counts as no time.
    const std::int64_t elapsed = std::max<std::int64_t>(clock.now_ns() - start, 0);
    const double seconds = static_cast<double>(elapsed / 1'000'000'000) +
                           static_cast<double>(elapsed % 1'000'000'000) / 1e9;
    // Seconds times 1000, divided by the ten frames: 0.25 s gives 25 ms. The factor depends on
    // kBenchmarkFrames and must change with it.
    return seconds * 100.0;
}

Status check_restart(FlightContext& context, std::uint64_t total) {
    // The flight is placed first because the new TrainingState is built from it.
    context.flight = place_at_start(context.terrain);
    context.training = TrainingState(*context.route, context.flight);
    VH_TRY(context.training.tick(context.flight));
    if (context.flight.completed || context.training.current() != 0 || context.training.objective_total() != total)
        return std::unexpected("O treinamento manteve o progresso apos reiniciar");
    return {};
}

std::string two_decimals(double v) {
    std::array<char, 64> buffer;
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 2);
    // to_chars writes no terminating null, so the string ends at r.ptr.
    return std::string(buffer.data(), r.ptr);
}

}  // namespace

Status run_self_test(FlightContext& context, std::ostream& out, Clock& clock) {
    VH_TRY(check_training_rules(context));

    const std::uint64_t total = context.training.objective_total();
    VH_TRY(fly_route(context, out));

    const double ms_per_frame = benchmark_frames(context, clock);

    VH_TRY(check_restart(context, total));

    const auto& pixels = context.framebuffer.pixels;
    // all_of is also true of an empty range, so a framebuffer without pixels fails here too, and
    // front() is never called on it.
    if (std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p == pixels.front(); }))
        return std::unexpected("O renderer produziu uma imagem uniforme");

    out << "Treinamento concluido; " << context.framebuffer.width << 'x' << context.framebuffer.height << "; "
        << two_decimals(ms_per_frame) << " ms/quadro (renderer + HUD, sem janela)\n";
    return {};
}

}  // namespace vh
