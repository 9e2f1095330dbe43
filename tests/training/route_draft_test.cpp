/*
 * Round-trips route text through an editable draft and checks what editing keeps, changes and
 * reports. Text goes through bytes_of into RouteDraft::parse, or a draft starts from blank(); the
 * tests then change its points and landing flag directly, and text() turns it back into a file.
 * That output is fed to parse_training_route or to the draft parser again, so the writer has to
 * satisfy the readers. The last test asks the same draft for its list of issues and for the single
 * error of flyable().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "route_fixtures.hpp"
#include "training/builtin_route.hpp"
#include "training/route_draft.hpp"

namespace vh {
namespace {

// The span points into the caller's characters and copies nothing, so a temporary such as
// draft.text() can be read only until the end of the full expression that passes it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A terrain of 256 x 256 cells, flat: only its size matters here.
Terrain flat_terrain() {
    return Terrain(256, 256, std::vector<std::uint8_t>(256 * 256), std::vector<std::uint8_t>(256 * 256), {});
}

TEST(RouteDraft, AFileReadAndWrittenUneditedIsTheSameFile) {
    const auto draft = RouteDraft::parse(bytes_of(kBuiltInRoute));
    ASSERT_TRUE(draft) << draft.error();
    EXPECT_EQ(draft->points.size(), 3u);
    EXPECT_TRUE(draft->landing);
    EXPECT_EQ(draft->text(), kBuiltInRoute) << "CR LF line ends and every line kept";
}

// Editing changes the points and the rules; the comment lines stay, each
// point's own comment goes with it, comment lines among the rules move to
// the top of the rules.
TEST(RouteDraft, EditsKeepTheFilesCommentLines) {
    // The blank line between two points and the comment between two rules sit where writing has to
    // move them: the blank line ends up after the last point, the comment directly under the begin
    // marker.
    const std::string file =
        "; Ridge run, for the second week\n"
        "; (offsets from the start)\n"
        "point, 0, 45 ; the bridge\n"
        "point, 30, 90\n"
        "\n"
        "point, 60, 60 ; the farm\n"
        "; last one lands\n"
        "; Trigger Data BEGINS\n"
        "if\nreached, 1\nthen\nadvance, 1\n"
        "; the crossing\n"
        "if\nreached, 2\nthen\nadvance, 2\n"
        "if\nreached, 3\nthen\nadvance, 3\n"
        "if\nlanded, 4\nthen\nfinish, 4\n"
        "<\n"
        "; Trigger Data ENDS\n"
        "; written by hand\n";
    auto draft = RouteDraft::parse(bytes_of(file));
    ASSERT_TRUE(draft) << draft.error();
    ASSERT_EQ(draft->points.size(), 3u);
    // The kept comment includes its semicolon but neither the space before it nor the line end.
    EXPECT_EQ(draft->points[0], (DraftPoint{0, 45, "; the bridge"}));
    // Point 2 removed, a point added, no landing.
    draft->points.erase(draft->points.begin() + 1);
    // Both values are exact in a float, so they come back unchanged after writing and reading. The
    // empty comment must give a line that ends after the number, without a semicolon.
    draft->points.push_back({-20.5f, 120.25f, {}});
    draft->landing = false;
    const std::string text = draft->text();
    // The rules are rebuilt from the points: three points without a landing give rules 1 to 3, and
    // the point at 60, 60, third in the file, is now named by rule 2.
    EXPECT_EQ(text,
              "; Ridge run, for the second week\n"
              "; (offsets from the start)\n"
              "point, 0, 45 ; the bridge\n"
              "point, 60, 60 ; the farm\n"
              "point, -20.5, 120.25\n"
              "\n"
              "; last one lands\n"
              "; Trigger Data BEGINS\n"
              "; the crossing\n"
              "if\nreached, 1\nthen\nadvance, 1\n\n"
              "if\nreached, 2\nthen\nadvance, 2\n\n"
              "if\nreached, 3\nthen\nadvance, 3\n\n"
              "<\n"
              "; Trigger Data ENDS\n"
              "; written by hand\n");
    const auto route = parse_training_route(bytes_of(text));
    ASSERT_TRUE(route) << route.error();
    EXPECT_EQ(route->points, (std::vector<RoutePoint>{{0, 45}, {60, 60}, {-20.5f, 120.25f}}));
    EXPECT_FALSE(route->has_landing);
}

// Each kept line keeps its own line end, stray carriage returns and all, so
// that writing a file back twice gives the same bytes.
TEST(RouteDraft, KeptLinesKeepTheirOwnLineEnds) {
    // The point's line ends in two carriage returns and a line feed, and it is the one line
    // expected to change. The others have different ends on purpose, so a writer that used one
    // style throughout would fail.
    const std::string file =
        "; first\n"
        "; second, written elsewhere\r\n"
        "point, 0, 45 ; by hand\r\r\n"
        "; odd\r\r\r\n"
        "; Trigger Data BEGINS\n"
        "if\nreached, 1\nthen\nadvance, 1\n\n"
        "<\n"
        "; Trigger Data ENDS";  // no line end at the end
    const auto draft = RouteDraft::parse(bytes_of(file));
    ASSERT_TRUE(draft) << draft.error();
    // The point's line is written anew, with the first line's end.
    EXPECT_EQ(draft->text(), file.substr(0, file.find("point")) + "point, 0, 45 ; by hand\n" +
                                 file.substr(file.find("; odd")));
    const auto again = RouteDraft::parse(bytes_of(draft->text()));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->text(), draft->text());
}

TEST(RouteDraft, ANewRouteAndOneThatDoesNotRead) {
    RouteDraft draft = RouteDraft::blank();
    EXPECT_TRUE(draft.points.empty());
    // The points are 40 units apart and 30 or more from the start, clear of both distance limits.
    // The landing flag is left as blank() set it, which the check of has_landing below relies on.
    draft.points = {{0, 30, {}}, {40, 30, {}}};
    const auto route = parse_training_route(bytes_of(draft.text()));
    ASSERT_TRUE(route) << route.error();
    EXPECT_EQ(route->points.size(), 2u);
    EXPECT_TRUE(route->has_landing);
    EXPECT_EQ(RouteDraft::parse(bytes_of("point, 0, 5\n")).error(), "line 1: point must be more than 12 units from the start");
}

TEST(RouteDraft, WhatKeepsItFromFlyingPointByPoint) {
    const Terrain terrain = flat_terrain();
    const WorldPoint start{100, 100};
    RouteDraft draft = RouteDraft::blank();
    draft.points = {{0, 40, {}}, {0, 50, {}}, {200, 0, {}}, {5, 5, {}}, {-40, 0, {}}};
    // Indexes count from zero. Point 1 is 10 units from point 0; point 2 lies at x 300, outside
    // the 256 cells; point 3 is about 7 units from the start. Points 0 and 4 give no entry. The
    // last field names the other point of an overlap and is 0 otherwise.
    EXPECT_EQ(draft.issues(start, terrain), (std::vector<PointIssue>{
                                                {1, PointProblem::Overlaps, 0},
                                                {2, PointProblem::OffTerrain, 0},
                                                {3, PointProblem::NearStart, 0},
                                            }));
    EXPECT_EQ(draft.flyable(start, terrain).error(), "line 3: point overlaps the radius of point 1");
    draft.points = {{0, 40, {}}, {200, 0, {}}};
    // The route text itself is valid here, so the terrain limit is what stops it. That message
    // numbers the point from one and gives no line.
    EXPECT_EQ(draft.flyable(start, terrain).error(), "Ponto 2 fora dos limites do terreno");
    // Too many points: each past the 32nd says so.
    draft.points.clear();
    // A grid of six columns with 25 units between neighbours, just over the 24 needed. From the
    // start at (128, 0) it covers x 53 to 178 and z 20 to 145, so the count is the only problem.
    for (int i = 0; i < 33; ++i) draft.points.push_back({static_cast<float>(i % 6) * 25 - 75, static_cast<float>(i / 6) * 25 + 20, {}});
    const auto issues = draft.issues({128, 0}, terrain);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (PointIssue{32, PointProblem::TooMany, 0}));
    EXPECT_EQ(draft.flyable({128, 0}, terrain).error(), "line 34: at most 32 points are supported");
    draft.points.pop_back();
    EXPECT_TRUE(draft.issues({128, 0}, terrain).empty());
    EXPECT_TRUE(draft.flyable({128, 0}, terrain));
}

}  // namespace
}  // namespace vh
