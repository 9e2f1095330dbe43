#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "flight/flight.hpp"
#include "training/route.hpp"
#include "world/terrain.hpp"

namespace vh {

// A point of a route being edited: its offset from the start and the
// comment written after it on its line (from the ';' on), kept with it.
struct DraftPoint {
    float dx = 0;
    float dz = 0;
    std::string comment;
    bool operator==(const DraftPoint&) const = default;
};

// Why a route being edited could not be flown yet, point by point.
enum class PointProblem : std::uint8_t {
    OffTerrain,  // start plus offset lies outside the terrain (no wrap)
    NearStart,   // within kStartClearance of the start
    Overlaps,    // within kPointSpacing of an earlier point (`other`)
    TooMany,     // past the kMaxRoutePoints-th point
};

struct PointIssue {
    std::size_t point = 0;  // from 0
    PointProblem problem = PointProblem::OffTerrain;
    std::size_t other = 0;  // the earlier point overlapped, from 0
    bool operator==(const PointIssue&) const = default;
};

// A route file as the route editor holds it: the points and whether a
// landing follows, and the rest of the file (its comment and blank lines,
// the markers, the lines after the rules, its line ends) as it was, so
// that writing it back changes only what was edited. The rules are written
// anew from the points; comment lines among the old rules move to the top
// of the rules.
class RouteDraft {
public:
    // A new route: no points, a landing, a comment line saying what the
    // numbers are, LF line ends.
    static RouteDraft blank();
    // A route file that the flight accepts (parse_training_route's
    // errors otherwise).
    static TextResult<RouteDraft> parse(std::span<const std::uint8_t> bytes);

    std::vector<DraftPoint> points;
    bool landing = true;

    // The route file.
    std::string text() const;

    // What keeps the route from being flown, point by point in order, for
    // a flight that starts at `start` on `terrain`; empty when nothing does
    // (a route must also have a point: see can_fly).
    std::vector<PointIssue> issues(const WorldPoint& start, const Terrain& terrain) const;

    // The route as the flight reads it, or why it cannot be flown: the
    // route file's own error, or the first point off the terrain. This is
    // what --training would say of the saved file.
    TextResult<TrainingRoute> flyable(const WorldPoint& start, const Terrain& terrain) const;

private:
    // A line kept as it was, with its own line end (LF, CR LF, or none for
    // a last line without one).
    struct KeptLine {
        std::string text;
        std::string end = "\n";
    };
    std::vector<KeptLine> head_;     // lines before the first point
    std::vector<KeptLine> between_;  // other lines of the points section, after the first point
    KeptLine begin_marker_{"; Trigger Data BEGINS"};
    std::vector<KeptLine> rule_comments_;  // comment lines among the rules
    std::vector<KeptLine> after_rules_{{"; Trigger Data ENDS"}};  // the lines after "<"
    std::string line_end_ = "\n";  // of the lines written anew: the file's first line's
};

}  // namespace vh
