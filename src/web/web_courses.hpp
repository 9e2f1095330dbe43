#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/settings.hpp"

namespace vh {

// The courses the page serves beside it, as the desktop finds them in
// routes/: the files of `names` (the page's list of them, one name a line)
// that end in ".route", read from `folder`, in name order, at most
// kMostCourses of them. A file that cannot be read (the page could not
// fetch it) is left out.
std::vector<CourseFile> read_web_courses(std::string_view folder, std::string_view names);

}  // namespace vh
