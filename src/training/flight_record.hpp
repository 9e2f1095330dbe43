#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "flight/flight.hpp"

namespace vh {

// A flight record: CSV text, one header line, then one row per simulated
// step, numbers with a '.' decimal point and three decimals.
inline constexpr std::string_view kFlightRecordHeader = "time,x,z,altitude,heading,speed,objective,event";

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
// of objectives confirmed so far. Appends to `out` without other allocation
// than the string's own growth.
void append_flight_record_row(std::string& out, float time, const FlightState& flight, std::uint64_t objective,
                              const FlightRecordEvents& events);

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
};

// Reads a whole record. A text that is not one fails with "line L: " and
// what is wrong there.
TextResult<std::vector<FlightRecordRow>> parse_flight_record(std::string_view text);

// The record in the file at `path`; errors read "<path>: <reason>" or
// "<path>: line L: <what>".
TextResult<std::vector<FlightRecordRow>> read_flight_record(const std::string& path);

}  // namespace vh
