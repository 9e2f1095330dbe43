#pragma once

#include <filesystem>
#include <vector>

#include "app/courses.hpp"
#include "app/settings.hpp"

namespace vh {

// The folder of courses beside the archive, in the working folder.
inline constexpr const char* kCourseFolder = "routes";

// Every `*.route` regular file of `folder` of at most kMaxRouteFileSize,
// with its bytes; at most kMostCourses of them, by name. A file that cannot
// be read is left out; no folder gives none.
std::vector<CourseFile> find_courses(const std::filesystem::path& folder);

}  // namespace vh
