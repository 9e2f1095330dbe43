/*
 * Builds the list of training courses from route files. The built-in route passes through the same
 * parser and is added first; the files follow in name order, and one that is rejected leaves a
 * line in the problems instead. A course keeps its raw bytes, which are parsed again whenever its
 * route is asked for.
 */
#include "app/courses.hpp"

#include <algorithm>
#include <cmath>

#include "training/builtin_route.hpp"

namespace vh {

std::unique_ptr<const TrainingRoute> Course::route() const {
    // value() relies on the bytes having parsed once already, which CourseList::of checks before
    // it stores them.
    return std::make_unique<const TrainingRoute>(parse_training_route(bytes).value());
}

std::string course_title(std::string_view name) {
    // The suffix goes first, then leading digits, then separators, so "02-low_pass.route" becomes
    // "LOW PASS"; a name of digits alone ends up empty.
    if (name.ends_with(".route")) name.remove_suffix(6);
    while (!name.empty() && name.front() >= '0' && name.front() <= '9') name.remove_prefix(1);
    while (!name.empty() && (name.front() == '-' || name.front() == '_' || name.front() == ' ')) name.remove_prefix(1);
    std::string title;
    for (const char c : name) {
        if (c == '-' || c == '_') title += ' ';
        else if (c >= 'a' && c <= 'z') title += static_cast<char>(c - 'a' + 'A');
        else if (c >= ' ' && c < 0x7F) title += c;
        else title += '?';
    }
    return title;
}

float route_length(const TrainingRoute& route) {
    // Points are offsets from the start, so the leg from (0, 0) to the first one counts: (3, 4)
    // then (3, 10) gives 5 + 6 = 11.
    float length = 0, x = 0, z = 0;
    for (const RoutePoint& p : route.points) {
        length += std::hypot(p.dx - x, p.dz - z);
        x = p.dx;
        z = p.dz;
    }
    return length;
}

CourseList CourseList::of(std::vector<CourseFile> files, const Terrain& terrain) {
    CourseList list;
    const auto add = [&](std::string name, std::string title, std::vector<std::uint8_t> bytes) {
        const auto route = parse_training_route(bytes);
        if (!route) {
            list.problems.push_back(name + ": " + route.error());
            return;
        }
        // The built-in route is the flight's own: it was checked at the start.
        const WorldPoint start = start_position(terrain);
        // An empty name marks the built-in route.
        const auto off = name.empty() ? std::nullopt : first_point_off_terrain(*route, start.x, start.z, terrain);
        if (off) {
            list.problems.push_back(name + ": point " + std::to_string(*off) + " lies off the terrain");
            return;
        }
        list.courses.push_back({std::move(name), std::move(title), std::move(bytes), route_length(*route)});
    };
    add("", "ROTA PADRAO", std::vector<std::uint8_t>(kBuiltInRoute.begin(), kBuiltInRoute.end()));
    // Names compare as text, so "10-a" sorts before "2-b".
    std::ranges::sort(files, {}, &CourseFile::name);
    for (CourseFile& f : files) {
        // Made before the next line moves the name away.
        std::string title = course_title(f.name);
        add(std::move(f.name), std::move(title), std::move(f.bytes));
    }
    return list;
}

std::size_t CourseList::index_of(std::string_view name) const {
    for (std::size_t i = 0; i < courses.size(); ++i)
        if (courses[i].name == name) return i;
    // An unknown name falls back to the first course, so 0 does not prove a match.
    return 0;
}

}  // namespace vh
