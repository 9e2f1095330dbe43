#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.hpp"
#include "training/route.hpp"
#include "world/terrain.hpp"

namespace vh {

// The courses the briefing offers: the built-in route first, then every
// route file the front end found that fits the terrain, in name order.
struct Course {
    std::string name;   // the file's name; empty for the built-in route
    std::string title;  // as the briefing shows it: "VALE DO RIO"
    std::vector<std::uint8_t> bytes;
    float length = 0;  // from the start through every point, in units

    // The route the bytes hold (they were checked when the list was made).
    std::unique_ptr<const TrainingRoute> route() const;
};

// The most course files a front end offers: the first ones by name.
inline constexpr std::size_t kMostCourses = 200;

// The title of a course file: its name without a leading number and
// ".route", '-' and '_' as spaces, in the font's capitals; other characters
// become '?'. "02-travessia_da-serra.route" is "TRAVESSIA DA SERRA".
std::string course_title(std::string_view file_name);

// The length of the route flown from the start through every point.
float route_length(const TrainingRoute& route);

struct CourseList {
    std::vector<Course> courses;
    // The files left out and why: "name: message".
    std::vector<std::string> problems;

    // The built-in route and every file of `files` that reads as a route
    // whose points lie on `terrain`.
    static CourseList of(std::vector<CourseFile> files, const Terrain& terrain);

    // The course of a file name (empty: the built-in route); the built-in
    // one when there is no such course.
    std::size_t index_of(std::string_view name) const;
};

}  // namespace vh
