#pragma once

#include <iosfwd>
#include <string>

#include "core/result.hpp"

namespace vh::res {

// Reads the record at `path` and prints its summary to `out`, one line
// each: "objective N: T s" for every objective confirmed (seconds since the
// one before, or since the start), "total: T s, D units flown" (the time to
// completion or to the last row, and the length of the path along the
// ground) and "completed" or "not completed". A record with restarts is
// summed up from its last restart: the attempt that the record ends with.
// A file that is not a record fails with "<path>: line L: <what>" before
// anything is printed. The record is read twice, a block at a time, and no
// row is kept, so memory stays the same however long it is.
Status debrief(const std::string& path, std::ostream& out);

}  // namespace vh::res
