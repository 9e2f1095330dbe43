#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "flight/flight.hpp"

namespace vh {

// A flight record: CSV text, one header line, then one row per simulated
// step, numbers with a '.' decimal point and three decimals. The last two
// columns say what the flight was flown on: the route's and the terrain's
// fingerprints (Digest), 16 hexadecimal digits each, the same on every row.
inline constexpr std::string_view kFlightRecordHeader =
    "time,x,z,altitude,heading,speed,objective,event,route,terrain";
// Records written before the fingerprints were kept have only the first
// eight columns; they still read, and say nothing of where they were flown.
inline constexpr std::string_view kFlightRecordHeaderWithoutOrigin = "time,x,z,altitude,heading,speed,objective,event";

// What a flight was flown on: the fingerprints of the route file's bytes
// (the built-in route's text) and of the terrain's layers and palette.
struct FlightRecordOrigin {
    std::uint64_t route = 0;
    std::uint64_t terrain = 0;
    bool operator==(const FlightRecordOrigin&) const = default;
};

// What happened on a row. A row may carry several events, joined by ';'
// in this order: "restart" (the first row after a restart, whose time
// starts again from 0), "confirmed N" for each objective N confirmed on it,
// "completed" when the training completed on it.
struct FlightRecordEvents {
    bool restart = false;
    std::uint64_t confirmed_from = 0;  // objectives confirmed_from+1 .. confirmed_to
    std::uint64_t confirmed_to = 0;
    bool completed = false;
};

// Appends one row: `time` in seconds since the flight began, the flight's
// world position, altitude above the ground, heading, speed, and the number
// of objectives confirmed so far, and where it is flown. Appends to `out`
// without other allocation than the string's own growth.
void append_flight_record_row(std::string& out, float time, const FlightState& flight, std::uint64_t objective,
                              const FlightRecordEvents& events, const FlightRecordOrigin& origin);

// One row read back.
struct FlightRecordRow {
    float time = 0;
    float x = 0, z = 0;
    float altitude = 0;
    float heading = 0;
    float speed = 0;
    std::uint64_t objective = 0;
    bool restart = false;
    std::vector<std::uint64_t> confirmed;
    bool completed = false;
    // None in a record of the eight columns of old.
    std::optional<FlightRecordOrigin> origin;
};

// The longest line a record may hold, in bytes before its line feed (a
// carriage return counts). A row the program writes stays under 800 bytes:
// six numbers of at most 45 characters, at most 33 objectives confirmed
// on one step and two fingerprints of 16 digits. A longer line is refused, so that a row's events
// stay few however the file was made.
inline constexpr std::size_t kMaxFlightRecordLine = 4096;

// Checks a record line by line and reads its rows. It keeps only what the
// checks need of the row before, so its memory stays the same however long
// the record is; the row it hands back is its own, reused for the next line.
// Errors read "line L: <what>".
class FlightRecordParser {
public:
    // The next line, without its line feed: the row it holds, or none for
    // the header line.
    TextResult<const FlightRecordRow*> line(std::string_view line);
    // What follows the last line feed so far (a line still arriving): an
    // error once it is already too long to be a line.
    Status pending(std::string_view partial) const;
    // The end of the text, with what followed its last line feed (empty when
    // the text ends with one).
    Status end(std::string_view rest) const;

private:
    FlightRecordRow row_;
    std::uint64_t line_number_ = 0;
    bool after_row_ = false;  // a row came before this one
    float last_time_ = 0;
    std::uint64_t last_objective_ = 0;
    std::size_t fields_ = 8;  // as the header says
};

// Reads a whole record. A text that is not one fails with "line L: " and
// what is wrong there.
TextResult<std::vector<FlightRecordRow>> parse_flight_record(std::string_view text);

// Reads the record in the file at `path` in blocks and hands each row to
// `visit` in file order, without keeping the rows: memory stays the same
// however long the record is. Errors read "<path>: <reason>" or
// "<path>: line L: <what>"; the rows before a faulty line have been
// visited by then.
Status visit_flight_record(const std::string& path, const std::function<void(const FlightRecordRow&)>& visit);

// The record in the file at `path`, every row kept (for short records);
// errors as visit_flight_record's.
TextResult<std::vector<FlightRecordRow>> read_flight_record(const std::string& path);

// Whether a record flown on `recorded` (its rows' origin) may be shown over
// the route and terrain `flown`: one flown on another is refused, "flown
// on another route (recorded <hex>, given <hex>)" or "... terrain ...";
// a record without fingerprints (the eight columns of old) is taken as it is.
Status check_flight_record_origin(const std::optional<FlightRecordOrigin>& recorded, const FlightRecordOrigin& flown);

}  // namespace vh
