// The training courses of the demo data set: each flown to completion by the
// self-test's autopilot over the demo world, every objective confirmed.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/courses.hpp"
#include "desktop/course_files.hpp"
#include "desktop/prepare_flight.hpp"
#include "desktop/self_test.hpp"

namespace vh::courses_test {
namespace {

namespace fs = std::filesystem;

// The courses beside the demo archive, where the program finds them.
fs::path course_folder() { return fs::path(VH_DEMO_ARCHIVE).parent_path() / kCourseFolder; }

TEST(DemoCourses, SixOrMoreInOrderOfTheirNames) {
    const std::vector<CourseFile> files = find_courses(course_folder());
    ASSERT_GE(files.size(), 6u);
    std::vector<std::string> titles;
    for (const CourseFile& f : files) titles.push_back(course_title(f.name));
    EXPECT_EQ(titles[0], "VALE");
    EXPECT_EQ(titles[1], "TRAVESSIA DA SERRA");
    EXPECT_EQ(titles[2], "RIO");
    EXPECT_EQ(titles[3], "POUSO NA MONTANHA");
    EXPECT_EQ(titles[4], "TRAVESSIA LONGA");
}

TEST(DemoCourses, EachIsFlownToItsEndByTheSelfTestsAutopilot) {
    for (const CourseFile& file : find_courses(course_folder())) {
        SCOPED_TRACE(file.name);
        LaunchOptions options;
        options.width = 320;
        options.height = 180;
        options.training_path = (course_folder() / file.name).string();
        auto context = prepare_flight(options, VH_DEMO_ARCHIVE);
        ASSERT_TRUE(context) << context.error();
        const std::uint64_t total = context->training.objective_total();
        std::ostringstream out;
        const Status flown = fly_route(*context, out);
        ASSERT_TRUE(flown) << flown.error();
        EXPECT_TRUE(context->flight.completed);
        EXPECT_EQ(context->training.current(), total);
        // One line for every objective, the last of them the whole.
        std::string expected;
        for (std::uint64_t k = 1; k <= total; ++k)
            expected += "Ponto " + std::to_string(k) + "/" + std::to_string(total) + " confirmado\n";
        EXPECT_EQ(out.str(), expected);
    }
}

}  // namespace
}  // namespace vh::courses_test
