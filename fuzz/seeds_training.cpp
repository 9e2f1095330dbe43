// Seeds for the trigger-data, route and best-run targets: mission and route
// texts, best runs.
#include <string>

#include "seeds.hpp"
#include "training/best_run.hpp"

namespace vh::fuzz {
namespace {

// Mixes keyword case, LF and CRLF line ends, comments after a condition and a section ahead of the
// block. The line after `<` contains IF and THEN, so a reader that does not stop at `<` would meet
// keywords there.
constexpr std::string_view kMission =
    "; Mission 1: take the bridge\n"
    "[objectives]\n"
    "count = 3\n"
    "\n"
    "; Trigger Data Begins\n"
    "IF\n"
    "  reached, 1 ; the first marker\n"
    "AND\n"
    "  altitude_above, 3\n"
    "OR\n"
    "  timer, 60\n"
    "THEN\n"
    "  advance, 1\n"
    "\n"
    "if\r\n"
    "destroyed, bridge_2, east\r\n"
    "andn\r\n"
    "landed, 4\r\n"
    "then\r\n"
    "Finish, 4\r\n"
    "<\n"
    "everything here is passed over, IF THEN\n"
    ";;; TRIGGER DATA ENDS HERE\n"
    "trailing notes\n";

// Three points, then one rule for each and a landing rule numbered 4, one past the last point. The
// spaces before the commas in the third point vary the layout. It seeds both the trigger and the
// route target.
constexpr std::string_view kRoute =
    "; straight ahead, then land beside the last marker\n"
    "point, 0, 45\n"
    "point, 0, 90   ; second\n"
    "point , 0 , 135\n"
    "\n"
    "; trigger data begins\n"
    "IF\n"
    "reached, 1\n"
    "THEN\n"
    "advance, 1\n"
    "IF\n"
    "reached, 2\n"
    "THEN\n"
    "advance, 2\n"
    "IF\n"
    "reached, 3\n"
    "THEN\n"
    "advance, 3\n"
    "IF\n"
    "landed, 4\n"
    "THEN\n"
    "finish, 4\n"
    "<\n"
    "; trigger data ends\n";

void trigger_seeds(const std::filesystem::path& root) {
    SeedDir seeds(root, "fuzz_trigger");
    seeds.add("mission", kMission);
    seeds.add("route", kRoute);
    seeds.add("empty-block", "; trigger data begins\n<\n; trigger data ends\n");
    seeds.add("no-marker", "IF\nreached, 1\nTHEN\nadvance, 1\n");
    // Ends straight after AND, with no condition, no THEN and no closing line.
    seeds.add("unfinished", "; trigger data begins\nIF\nreached, 1\nAND\n");
}

void route_seeds(const std::filesystem::path& root) {
    SeedDir seeds(root, "fuzz_route");
    seeds.add("straight", kRoute);
    // Has a rule for reaching each of its three points, but no landed or finish rule, unlike
    // kRoute.
    std::string square = "point, 100, 0\npoint, 100, 100\npoint, 0, 100\n; trigger data begins\n";
    for (int r = 1; r <= 3; ++r)
        square += "IF\nreached, " + std::to_string(r) + "\nTHEN\nadvance, " + std::to_string(r) + "\n";
    square += "<\n; trigger data ends\n";
    seeds.add("square-without-landing", square);
    std::string many;
    // The text ".5" is joined to a whole number, so x runs from 30.5 to 960.5, and -1e1 puts an
    // exponent into the second number.
    for (int p = 1; p <= 32; ++p) many += "point, " + std::to_string(30 * p) + ".5, -1e1\n";
    many += "; trigger data begins\n<\n; trigger data ends\n";
    seeds.add("thirty-two-points", many);
    // The comment holds a two-byte character, and the marker number has a plus sign and a leading
    // zero.
    seeds.add("utf-8", "point, 0, 45 ; \xc3\xa1gua\n; trigger data begins\nIF\nreached, +01\nTHEN\nadvance, 1\n<\n; trigger data ends\n");
}

void best_run_seeds(const std::filesystem::path& root) {
    SeedDir seeds(root, "fuzz_best_run");
    // The parts agree with each other: the legs 1.25 and 2.25 add up to the total of 3.5, and the
    // 36 samples, 0.1 apart, run from 0 to 3.5. Keep them in step when changing one.
    BestRun run{.route_digest = 0x3f09c2d1aa71b5e0, .terrain_digest = 0x8d2c0b7e11f4a963, .total = 3.5f,
                .legs = {1.25f, 2.25f}, .track = {}};
    for (int i = 0; i <= 35; ++i)
        run.track.push_back({.time = 0.1f * static_cast<float>(i), .x = 460.8f + static_cast<float>(i),
                             .z = 1023.5f - static_cast<float>(i % 3), .altitude = 2.0f + static_cast<float>(i),
                             .heading = 0.17f * static_cast<float>(i)});
    seeds.add("two-legs", best_run_text(run));
    // A single leg equal to the total keeps the sum right, while the track is cut to its sample at
    // time 0.
    run.legs = {3.5f};
    run.track.resize(1);
    seeds.add("one-sample", best_run_text(run));
}

}  // namespace

void write_training_seeds(const std::filesystem::path& root) {
    trigger_seeds(root);
    route_seeds(root);
    best_run_seeds(root);
}

}  // namespace vh::fuzz
