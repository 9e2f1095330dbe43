/*
 * Holds a route file as a draft that can be edited and written back as text. parse splits a valid
 * file into the parts that text joins again: kept lines, points with their comments, comment lines
 * among the rules, and what follows the rules. Point and rule lines are written anew from the
 * points and the landing flag, so edits to these show in the text. issues goes through all the
 * points without stopping at the first fault, while flyable puts the text through the route
 * parser.
 */
#include "training/route_draft.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "training/trigger.hpp"

namespace vh {
namespace {

// The shortest decimal form that reads back as `v` ("12" for 12.0).
void append_number(std::string& out, float v) {
    // A point written and parsed again keeps its exact value. One that is not finite comes out as
    // "inf" or "nan", which the parser refuses.
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

void append_rule(std::string& out, std::string_view condition, std::string_view action, std::size_t r,
                 const std::string& eol) {
    // For "reached", "advance" and 2 the lines are "if", "reached, 2", "then", "advance, 2" and an
    // empty one.
    const std::string n = std::to_string(r);
    out += "if" + eol;
    out.append(condition).append(", ").append(n).append(eol);
    out += "then" + eol;
    out.append(action).append(", ").append(n).append(eol);
    out += eol;
}

}  // namespace

RouteDraft RouteDraft::blank() {
    RouteDraft draft;
    draft.head_ = {{"; Navigation training. Offsets are relative to the starting position."}};
    // An empty line to stand between the points and the marker.
    draft.between_ = {{""}};
    return draft;
}

TextResult<RouteDraft> RouteDraft::parse(std::span<const std::uint8_t> bytes) {
    // Parsing first refuses a faulty file, so the loop below can count on each content line before
    // the marker being the next of route.points.
    const TrainingRoute route = VH_TRY(parse_training_route(bytes));
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    RouteDraft draft;
    draft.landing = route.has_landing;
    draft.after_rules_.clear();
    const std::size_t first_lf = text.find('\n');
    // The end of the first line serves for the lines written anew; kept lines carry their own.
    draft.line_end_ = first_lf != std::string_view::npos && first_lf > 0 && text[first_lf - 1] == '\r' ? "\r\n" : "\n";

    enum class Part { Points, Rules, After } part = Part::Points;
    // The lines as the parser reads them (one CR before the LF belongs to
    // the line end), each kept with its own end.
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        KeptLine kept;
        std::string_view line = text.substr(0, lf);
        kept.end = lf == std::string_view::npos ? "" : "\n";
        if (lf != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
            kept.end = "\r\n";
        }
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        kept.text = line;
        switch (part) {
        case Part::Points:
            // Blank and comment lines go to head_ before the first point and to between_ after it,
            // so a comment line between two points is written back below the last one.
            if (is_trigger_begin_marker(line)) {
                draft.begin_marker_ = std::move(kept);
                part = Part::Rules;
            } else if (!route_line_content(line).empty()) {
                // The parse read this line as the next point.
                const RoutePoint& p = route.points[draft.points.size()];
                // Its comment, without the carriage returns that stray
                // before a line end: the point's line is written anew.
                std::string_view comment = line.substr(std::min(line.find(';'), line.size()));
                while (comment.ends_with('\r')) comment.remove_suffix(1);
                draft.points.push_back({p.dx, p.dz, std::string(comment)});
            } else {
                (draft.points.empty() ? draft.head_ : draft.between_).push_back(std::move(kept));
            }
            break;
        case Part::Rules:
            // Of the rules only lines that are wholly comment are kept, and text puts them
            // together ahead of the first rule. The rules and the closing "<" are left out because
            // text writes its own.
            if (route_line_content(line) == "<") part = Part::After;
            else if (route_line_content(line).empty() && line.find(';') != std::string_view::npos)
                draft.rule_comments_.push_back(std::move(kept));
            break;
        case Part::After:
            draft.after_rules_.push_back(std::move(kept));
            break;
        }
    }
    return draft;
}

std::string RouteDraft::text() const {
    const std::string& eol = line_end_;
    std::string out;
    for (const KeptLine& line : head_) out += line.text + line.end;
    for (const DraftPoint& p : points) {
        out += "point, ";
        append_number(out, p.dx);
        out += ", ";
        append_number(out, p.dz);
        if (!p.comment.empty()) out += " " + p.comment;
        out += eol;
    }
    for (const KeptLine& line : between_) out += line.text + line.end;
    // A marker that was the file's last line, without an end, gets one.
    out += begin_marker_.text + (begin_marker_.end.empty() ? eol : begin_marker_.end);
    for (const KeptLine& line : rule_comments_) out += line.text + line.end;
    // Rules are numbered afresh from the points as they now stand: 2 points and a landing give
    // "reached" 1 and 2, then "landed" 3.
    for (std::size_t r = 1; r <= points.size(); ++r) append_rule(out, "reached", "advance", r, eol);
    if (landing && !points.empty()) append_rule(out, "landed", "finish", points.size() + 1, eol);
    out += "<" + eol;
    for (const KeptLine& line : after_rules_) out += line.text + line.end;
    return out;
}

std::vector<PointIssue> RouteDraft::issues(const WorldPoint& start, const Terrain& terrain) const {
    std::vector<PointIssue> found;
    const auto w = static_cast<float>(terrain.width());
    const auto d = static_cast<float>(terrain.height());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const DraftPoint& p = points[i];
        const float x = start.x + p.dx, z = start.z + p.dz;
        // The tests do not exclude each other, so one point can be listed under several problems.
        if (i >= kMaxRoutePoints) found.push_back({i, PointProblem::TooMany, 0});
        // As the flight checks them: no wrap, and a coordinate that is not
        // a number lies off the terrain.
        if (!(x >= 0.0f && x < w && z >= 0.0f && z < d)) found.push_back({i, PointProblem::OffTerrain, 0});
        if (std::hypot(p.dx, p.dz) <= kStartClearance) found.push_back({i, PointProblem::NearStart, 0});
        for (std::size_t j = 0; j < i; ++j) {
            if (std::hypot(p.dx - points[j].dx, p.dz - points[j].dz) <= kPointSpacing) {
                // Only the first earlier point that is too near is named, by its index from 0.
                found.push_back({i, PointProblem::Overlaps, j});
                break;
            }
        }
    }
    return found;
}

TextResult<TrainingRoute> RouteDraft::flyable(const WorldPoint& start, const Terrain& terrain) const {
    // Going through the text applies the parser's own limits to the draft, and its errors name
    // lines of that text.
    const std::string file = text();
    TrainingRoute route =
        VH_TRY(parse_training_route(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size())));
    if (const auto off = first_point_off_terrain(route, start.x, start.z, terrain))
        return std::unexpected("Ponto " + std::to_string(*off) + " fora dos limites do terreno");
    return route;
}

}  // namespace vh
