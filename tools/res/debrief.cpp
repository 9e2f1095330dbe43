#include "res/debrief.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>

#include "core/verify.hpp"
#include "flight/flight.hpp"
#include "training/flight_record.hpp"

namespace vh::res {
namespace {

// Any double in fixed notation with one decimal fits: a sign, up to 309
// digits before the point, the point and one digit.
constexpr std::size_t kFixedDoubleChars = 1 + std::numeric_limits<double>::max_exponent10 + 1 + 2;

void append_one_decimal(std::string& out, double value) {
    char buffer[kFixedDoubleChars + 1];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    VH_VERIFY(error == std::errc{});
    out.append(buffer, end);
}

// Where and when a row was: what the length of the next step needs.
struct Position {
    double time, x, z;
};

// The ground covered between two rows. The position wraps with the
// terrain, so a step longer than the flight can go in that time is a wrap,
// and its length is what the speed covered.
double step_length(const Position& from, const FlightRecordRow& to) {
    const double dt = static_cast<double>(to.time) - from.time;
    const double straight = std::hypot(static_cast<double>(to.x) - from.x, static_cast<double>(to.z) - from.z);
    if (straight <= static_cast<double>(kMaxSpeed) * dt + 1.0) return straight;
    return static_cast<double>(to.speed) * dt;
}

// The summary of one attempt, row by row: each objective's line is printed
// as its row comes.
class Summary {
public:
    explicit Summary(std::ostream& out) : out_(out) {}

    void add(const FlightRecordRow& row) {
        if (completed_) return;  // rows after the completion add nothing
        const double time = row.time;
        if (previous_) distance_ += step_length(*previous_, row);
        previous_ = Position{time, row.x, row.z};
        for (const std::uint64_t n : row.confirmed) {
            line_ = "objective " + std::to_string(n) + ": ";
            append_one_decimal(line_, time - previous_confirmation_);
            line_ += " s\n";
            out_ << line_;
            previous_confirmation_ = time;
        }
        total_ = time;
        completed_ = row.completed;
    }

    void finish() {
        line_ = "total: ";
        append_one_decimal(line_, total_);
        line_ += " s, ";
        append_one_decimal(line_, distance_);
        line_ += " units flown\n";
        line_ += completed_ ? "completed\n" : "not completed\n";
        out_ << line_;
    }

private:
    std::ostream& out_;
    std::string line_;
    std::optional<Position> previous_;
    double previous_confirmation_ = 0;
    double distance_ = 0;
    double total_ = 0;
    bool completed_ = false;
};

}  // namespace

Status debrief(const std::string& path, std::ostream& out) {
    // The first reading checks the whole record, so that a faulty one
    // prints nothing, and finds where its last attempt begins.
    std::uint64_t rows = 0;
    std::uint64_t last_attempt = 0;
    VH_TRY(visit_flight_record(path, [&](const FlightRecordRow& row) {
        if (row.restart) last_attempt = rows;
        ++rows;
    }));
    Summary summary(out);
    std::uint64_t at = 0;
    VH_TRY(visit_flight_record(path, [&](const FlightRecordRow& row) {
        if (at++ >= last_attempt) summary.add(row);
    }));
    summary.finish();
    return {};
}

}  // namespace vh::res
