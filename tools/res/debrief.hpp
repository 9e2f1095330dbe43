#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "training/flight_record.hpp"

namespace vh::res {

// The summary of a flight record, one line each: "objective N: T s" for
// every objective confirmed (seconds since the one before, or since the
// start), "total: T s, D units flown" (the time to completion or to the
// last row, and the length of the path along the ground) and "completed"
// or "not completed". A record with restarts is summed up from its last
// restart: the attempt that the record ends with.
std::string debrief_text(const std::vector<FlightRecordRow>& rows);

// Reads the record at `path` and prints its summary to `out`. A file that
// is not a record fails with "<path>: line L: <what>".
Status debrief(const std::string& path, std::ostream& out);

}  // namespace vh::res
