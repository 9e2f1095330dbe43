/*
 * Checks how course titles are made from file names and how a course list is built from route
 * files held in memory. A helper writes the route texts, and CourseList::of gets them with the
 * fixture's terrain. The result must hold the built-in route, the usable files and one message for
 * each refused file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/courses.hpp"
#include "support/flight_fixture.hpp"
#include "training/builtin_route.hpp"

namespace vh::courses_test {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Writes one trigger per objective, 1 to n; the callers pass n equal to their number of point
// lines.
std::string route_text(std::string_view points, int n) {
    std::string text(points);
    text += "; trigger data begins\n";
    for (int r = 1; r <= n; ++r)
        text += "IF\nreached, " + std::to_string(r) + "\nTHEN\nadvance, " + std::to_string(r) + "\n";
    return text + "<\n; trigger data ends\n";
}

TEST(Courses, TitlesComeFromTheFileName) {
    // A leading number goes together with its separator, and each byte of a two-byte UTF-8 letter
    // becomes its own question mark.
    struct Case {
        std::string_view file, title;
    } cases[] = {
        {"02-travessia_da-serra.route", "TRAVESSIA DA SERRA"},
        {"rio.route", "RIO"},
        {"10 vale.route", "VALE"},
        {"p\xC3\xA1ssaro.route", "P??SSARO"},
        {"123.route", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(course_title(c.file), c.title) << c.file;
}

TEST(Courses, TheBuiltInRouteFirstThenEachFileThatFitsInNameOrder) {
    const FlightContext context = test::flight_context();  // a 256 x 256 terrain, the start at (115.2, 89.6)
    // Given out of name order, so the order checked below has to come from sorting. a-far's point
    // falls at z = 89.6 + 500 = 589.6, beyond the 256 rows.
    std::vector<CourseFile> files{
        {"b-square.route", bytes_of(route_text("point, 30, 0\npoint, 30, 40\npoint, 0, 40\n", 3))},
        {"a-far.route", bytes_of(route_text("point, 0, 500\n", 1))},
        {"c-broken.route", bytes_of("point, 1\n")},
        {"d-line.route", bytes_of(route_text("point, 0, 60\n", 1))},
    };
    const CourseList list = CourseList::of(files, context.terrain);
    ASSERT_EQ(list.courses.size(), 3u);
    EXPECT_EQ(list.courses[0].name, "");
    EXPECT_EQ(list.courses[0].title, "ROTA PADRAO");
    EXPECT_EQ(list.courses[0].bytes, bytes_of(kBuiltInRoute));
    EXPECT_FLOAT_EQ(list.courses[0].length, 135);
    EXPECT_EQ(list.courses[1].name, "b-square.route");
    EXPECT_EQ(list.courses[1].title, "B SQUARE");
    // 30 from the start to the first point, then 40, then 30; the way back to the start is not
    // counted.
    EXPECT_FLOAT_EQ(list.courses[1].length, 100);
    EXPECT_EQ(list.courses[2].name, "d-line.route");
    EXPECT_EQ(list.problems, (std::vector<std::string>{"a-far.route: point 1 lies off the terrain",
                                                       "c-broken.route: line 1: expected point, dx, dz"}));
    EXPECT_EQ(list.index_of("d-line.route"), 2u);
    // A refused file has no entry, so its name falls back to the built-in route.
    EXPECT_EQ(list.index_of("a-far.route"), 0u);
    EXPECT_EQ(list.index_of(""), 0u);
    EXPECT_EQ(list.courses[1].route()->points.size(), 3u);
}

}  // namespace
}  // namespace vh::courses_test
