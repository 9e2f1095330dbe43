#include "res/debrief.hpp"

#include <charconv>
#include <cmath>
#include <ostream>
#include <string_view>

#include "flight/flight.hpp"

namespace vh::res {
namespace {

std::string one_decimal(double value) {
    char buffer[48];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, error == std::errc{} ? end : buffer);
}

// The ground covered between two rows. The position wraps with the
// terrain, so a step longer than the flight can go in that time is a wrap,
// and its length is what the speed covered.
double step_length(const FlightRecordRow& from, const FlightRecordRow& to) {
    const double dt = static_cast<double>(to.time) - static_cast<double>(from.time);
    const double straight = std::hypot(static_cast<double>(to.x) - from.x, static_cast<double>(to.z) - from.z);
    if (straight <= static_cast<double>(kMaxSpeed) * dt + 1.0) return straight;
    return static_cast<double>(to.speed) * dt;
}

}  // namespace

std::string debrief_text(const std::vector<FlightRecordRow>& rows) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].restart) first = i;
    }
    std::string text;
    double previous_confirmation = 0;
    double distance = 0;
    double total = 0;
    bool completed = false;
    for (std::size_t i = first; i < rows.size() && !completed; ++i) {
        const FlightRecordRow& row = rows[i];
        const double time = row.time;
        if (i > first) distance += step_length(rows[i - 1], row);
        for (const std::uint64_t n : row.confirmed) {
            text += "objective " + std::to_string(n) + ": " + one_decimal(time - previous_confirmation) + " s\n";
            previous_confirmation = time;
        }
        total = time;
        completed = row.completed;
    }
    text += "total: " + one_decimal(total) + " s, " + one_decimal(distance) + " units flown\n";
    text += completed ? "completed\n" : "not completed\n";
    return text;
}

Status debrief(const std::string& path, std::ostream& out) {
    out << debrief_text(VH_TRY(read_flight_record(path)));
    return {};
}

}  // namespace vh::res
