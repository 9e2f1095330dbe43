/*
 * Turns one or two flight records into a text report on their last attempts. Each record is first
 * reduced to a summary. If the attempt came down, the archive and the route are then loaded to
 * measure the landing against the last marker. One summary goes out as plain lines, two as a table
 * of A, B and the difference. A record that cannot be read ends the run with an error before any
 * output, while a marker that cannot be had only becomes words in the report.
 */
#include "res/debrief.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>

#include "core/digest.hpp"
#include "core/verify.hpp"
#include "res/flight_summary.hpp"
#include "training/landing.hpp"
#include "training/training.hpp"
#include "training/training_flight.hpp"

namespace vh::res {
namespace {

// Any double in fixed notation with one decimal fits: a sign, up to 309
// digits before the point, the point and one digit.
constexpr std::size_t kFixedDoubleChars = 1 + std::numeric_limits<double>::max_exponent10 + 1 + 2;

// Formats with one digit after the point, so 12.34 becomes "12.3". std::to_chars ignores the
// locale, so the point stays a point.
std::string one_decimal(double value) {
    // The longest text is 1 + 309 + 1 + 1 = 312 characters, which leaves one to spare in these
    // 313.
    char buffer[kFixedDoubleChars + 1];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    VH_VERIFY(error == std::errc{});
    // std::to_chars writes no terminating zero, so the string is cut at the end it returned.
    return std::string(buffer, end);
}

// A difference, with its sign: "+0.3", "-1.0"; one that rounds to nothing
// is "+0.0", whichever side it lies on.
std::string difference(double value) {
    // The sign is judged on the rounded text, not on the number: -0.04 formats as "-0.0" and has
    // to lose its minus, while -0.06 stays "-0.1".
    const std::string text = one_decimal(value);
    if (text == "-0.0") return "+0.0";
    return text.starts_with('-') ? text : "+" + text;
}

// A value as one_decimal shows it.
double shown(double value) { return std::strtod(one_decimal(value).c_str(), nullptr); }

// The landing of an attempt, as far as it can be told.
struct Landing {
    // In units per second, positive when the helicopter was losing height.
    float descent_rate = 0;
    std::optional<float> distance;  // from the last marker
    std::string unknown;            // why the distance is not known
};

// Where the last marker lies: the route's last point from the start on the
// archive's terrain. The record must have been flown there.
TextResult<WorldPoint> last_marker(const DebriefRequest& request, const std::optional<FlightRecordOrigin>& origin) {
    // A route that does not fit the terrain may still load here; the digests below decide whether
    // this is where the record was flown.
    const TrainingFlight flight =
        VH_TRY(load_training_flight(request.archive, request.route_path, UnfittingRoute::Allowed));
    // This check comes before the point is used, because a marker from another route or terrain
    // would give a distance that means nothing.
    VH_TRY(check_flight_record_origin(origin, {.route = flight.route_digest, .terrain = flight.terrain.digest()}));
    return flight.training.positions().back();
}

// No value means the attempt never touched down, and then the archive is not opened at all. When
// the marker cannot be had, the landing is still returned with its descent rate, and the error
// text takes the place of the distance.
std::optional<Landing> landing_of(const AttemptSummary& s, const DebriefRequest& request) {
    if (!s.touchdown) return std::nullopt;
    Landing landing{.descent_rate = s.touchdown->descent_rate, .distance = {}, .unknown = {}};
    const auto marker = last_marker(request, s.origin);
    // Height plays no part in the distance: a touchdown at x 103, z 204 with the marker at x 100,
    // z 200 is 5 units off.
    if (marker) landing.distance = std::hypot(s.touchdown->x - marker->x, s.touchdown->z - marker->z);
    else landing.unknown = marker.error();
    return landing;
}

// The distance must be known, since the optional is read without a check; both callers test it
// first.
std::string_view grade_of(const Landing& landing) {
    return landing_word_english(grade_landing(landing.descent_rate, *landing.distance));
}

// Collects the whole report in one string and writes it at the end in a single insertion.
void print_one(const AttemptSummary& s, const std::optional<Landing>& landing, std::ostream& out) {
    std::string text;
    for (std::size_t i = 0; i < s.legs.size(); ++i) {
        // Only the leg the record ends on can lack a time. With two objectives confirmed and a
        // third under way, there are two objective lines but three leg lines further down.
        if (!s.legs[i].time) continue;
        text += "objective " + std::to_string(i + 1) + ": " + one_decimal(*s.legs[i].time) + " s\n";
    }
    text += "total: " + one_decimal(s.total) + " s, " + one_decimal(s.distance) + " units flown\n";
    text += s.completed ? "completed\n" : "not completed\n";
    for (std::size_t i = 0; i < s.legs.size(); ++i) {
        text += "leg " + std::to_string(i + 1) + ": lowest " + one_decimal(s.legs[i].lowest) + ", highest " +
                one_decimal(s.legs[i].highest) + " units above the ground\n";
    }
    if (!landing) {
        text += "landing: none\n";
    } else {
        text += "landing: " + one_decimal(landing->descent_rate) + " units/s down, ";
        if (landing->distance) {
            text += one_decimal(*landing->distance) + " units from the last marker, " +
                    std::string(grade_of(*landing)) + "\n";
        } else {
            text += "distance to the last marker unknown (" + landing->unknown + ")\n";
        }
    }
    out << text;
}

// "what: A, B, B - A" for a value both attempts have; "-" for one missing.
class Comparison {
public:
    // With 12.34 and 12.66 the line reads "12.3, 12.7, +0.4"; subtracting the unrounded values
    // would have given +0.3, which does not match what the reader sees. A missing value is a bare
    // "-" without a unit, and the difference is then left out.
    void line(std::string_view what, std::optional<double> a, std::optional<double> b, std::string_view unit) {
        const auto value = [&](std::optional<double> v) { return v ? one_decimal(*v) + std::string(unit) : "-"; };
        text_ += std::string(what) + ": " + value(a) + ", " + value(b);
        // The difference of the values as shown, so that the line adds up.
        if (a && b) text_ += ", " + difference(shown(*b) - shown(*a)) + std::string(unit);
        text_ += '\n';
    }
    void words(std::string_view what, std::string_view a, std::string_view b) {
        text_ += std::string(what) + ": " + std::string(a) + ", " + std::string(b) + "\n";
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

void print_two(const DebriefRequest& request, const AttemptSummary& a, const std::optional<Landing>& la,
               const AttemptSummary& b, const std::optional<Landing>& lb, std::ostream& out) {
    Comparison c;
    // The longer attempt sets the number of lines, so that no leg of either is dropped.
    const std::size_t legs = std::max(a.legs.size(), b.legs.size());
    // Gives null past the end of the shorter attempt, which the lines below turn into "-". The
    // pointer leads into the summary itself, so it is valid as long as that is.
    const auto leg = [&](const AttemptSummary& s, std::size_t i) -> const LegSummary* {
        return i < s.legs.size() ? &s.legs[i] : nullptr;
    };
    for (std::size_t i = 0; i < legs; ++i) {
        const LegSummary* x = leg(a, i);
        const LegSummary* y = leg(b, i);
        // A leg flown but not confirmed has no time either, so the line can read "-, -"; the
        // report on a single record leaves such a line out.
        c.line("objective " + std::to_string(i + 1), x ? x->time : std::nullopt, y ? y->time : std::nullopt, " s");
    }
    c.line("total", a.total, b.total, " s");
    c.line("flown", a.distance, b.distance, " units");
    c.words("completed", a.completed ? "yes" : "no", b.completed ? "yes" : "no");
    for (std::size_t i = 0; i < legs; ++i) {
        const LegSummary* x = leg(a, i);
        const LegSummary* y = leg(b, i);
        const auto low = [](const LegSummary* l) { return l ? std::optional<double>(l->lowest) : std::nullopt; };
        const auto high = [](const LegSummary* l) { return l ? std::optional<double>(l->highest) : std::nullopt; };
        c.line("leg " + std::to_string(i + 1) + " lowest", low(x), low(y), " units");
        c.line("leg " + std::to_string(i + 1) + " highest", high(x), high(y), " units");
    }
    const auto rate = [](const std::optional<Landing>& l) {
        return l ? std::optional<double>(l->descent_rate) : std::nullopt;
    };
    const auto distance = [](const std::optional<Landing>& l) {
        return l && l->distance ? std::optional<double>(*l->distance) : std::nullopt;
    };
    // "none" means there was no touchdown, "unknown" that there was one whose distance could not
    // be measured.
    const auto grade = [](const std::optional<Landing>& l) -> std::string_view {
        if (!l) return "none";
        return l->distance ? grade_of(*l) : "unknown";
    };
    c.line("landing descent", rate(la), rate(lb), " units/s");
    c.line("landing distance", distance(la), distance(lb), " units");
    c.words("landing grade", grade(la), grade(lb));
    // The loop goes over addresses so that the test against &la can tell which attempt a reason
    // belongs to. Both may have one, and each gets its own line.
    for (const auto* l : {&la, &lb}) {
        if (*l && !(*l)->distance) {
            c.words("landing distance unknown", l == &la ? "A" : "B", (*l)->unknown);
        }
    }
    out << "A: " << request.records[0] << "\nB: " << request.records[1] << "\n" << c.text();
}

}  // namespace

Status debrief(const DebriefRequest& request, std::ostream& out) {
    // The indexing of records below and in print_two relies on this count.
    VH_VERIFY(request.records.size() == 1 || request.records.size() == 2);
    const AttemptSummary a = VH_TRY(summarise_last_attempt(request.records[0]));
    if (request.records.size() == 1) {
        print_one(a, landing_of(a, request), out);
        return {};
    }
    // Both records are read in full before anything is printed, so a faulty second one leaves no
    // half report behind.
    const AttemptSummary b = VH_TRY(summarise_last_attempt(request.records[1]));
    // Legs compare only over the same route and terrain.
    if (a.origin && b.origin && *a.origin != *b.origin) {
        // Reached only when both records state an origin and the two differ; a record that states
        // none is compared all the same.
        return std::unexpected(request.records[0] + " and " + request.records[1] +
                               " were flown on different routes or terrains");
    }
    // The landings are temporaries that live until print_two returns, as long as its references
    // need them.
    print_two(request, a, landing_of(a, request), b, landing_of(b, request), out);
    return {};
}

}  // namespace vh::res
