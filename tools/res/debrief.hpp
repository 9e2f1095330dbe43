#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace vh::res {

struct DebriefRequest {
    // One record to sum up, or two to compare.
    std::vector<std::string> records;
    // Where the last marker of the landing is found: the terrain of the
    // archive and the route (the built-in one when none is given).
    std::string archive = "RESOURCE.RES";
    std::optional<std::string> route_path;
};

// Sums up the last attempt of a record, one line each: "objective N: T s"
// for every objective confirmed (seconds since the one before, or since
// the start), "total: T s, D units flown" (the time to completion or to the
// last row, and the length of the path along the ground), "completed" or
// "not completed"; then "leg N: lowest L, highest H units above the
// ground" for every leg flown, and the landing: "landing: none", or its
// touchdown's vertical speed, its distance from the last marker and its
// grade. The last marker needs the terrain and the route; when they cannot
// be had, or the record was flown on another, the line says so instead of
// the distance and the grade.
//
// Two records are compared line by line: each line gives A's value, B's
// and the difference B - A.
//
// A file that is not a record fails with "<path>: line L: <what>" before
// anything is printed. Records are read a block at a time and no row is
// kept, so memory stays the same however long they are.
Status debrief(const DebriefRequest& request, std::ostream& out);

}  // namespace vh::res
