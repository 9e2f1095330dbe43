/*
 * Collects the matching names of a folder, sorts them, then reads the files in that order.
 */
#include "desktop/course_files.hpp"

#include <algorithm>
#include <system_error>

#include "core/file_read.hpp"
#include "training/route.hpp"

namespace vh {

std::vector<CourseFile> find_courses(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // An error, such as a missing folder, ends the loop without throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The suffix has 6 characters, so a bare ".route" is skipped.
        if (name.size() > 6 && name.ends_with(".route")) names.push_back(name);
    }
    std::ranges::sort(names);
    std::vector<CourseFile> courses;
    for (const std::string& name : names) {
        // Counts files read, so an unreadable one takes no place.
        if (courses.size() == kMostCourses) break;
        // Only regular files are read, never waiting on a pipe.
        auto bytes = read_small_file((folder / name).string(), kMaxRouteFileSize);
        if (bytes) courses.push_back({name, std::move(*bytes)});
    }
    return courses;
}

}  // namespace vh
