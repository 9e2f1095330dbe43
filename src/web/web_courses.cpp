/*
 * Turns the page's list of names into loaded course files. The names are filtered, sorted and rid
 * of duplicates before a file is opened, so the order of the list does not affect the result.
 */
#include "web/web_courses.hpp"

#include <algorithm>

#include "app/courses.hpp"
#include "core/file_read.hpp"
#include "training/route.hpp"

namespace vh {

std::vector<CourseFile> read_web_courses(std::string_view folder, std::string_view names) {
    std::vector<std::string> found;
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = names.find('\n', start);
        if (end == std::string_view::npos) end = names.size();
        std::string_view name = names.substr(start, end - start);
        // A list with CRLF line ends leaves the "\r" on the name, which would fail the ".route"
        // test.
        if (name.ends_with('\r')) name.remove_suffix(1);
        // A file's name in the folder, never a way out of it.
        if (name.size() > 6 && name.ends_with(".route") && name.find('/') == std::string_view::npos)
            found.emplace_back(name);
        start = end + 1;
    }
    std::ranges::sort(found);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<CourseFile> courses;
    for (const std::string& name : found) {
        // Counts the files read, not the names tried: an unreadable file uses up no place.
        if (courses.size() == kMostCourses) break;
        auto bytes = read_small_file(std::string(folder) + "/" + name, kMaxRouteFileSize);
        if (bytes) courses.push_back({name, std::move(*bytes)});
    }
    return courses;
}

}  // namespace vh
