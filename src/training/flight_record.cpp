#include "training/flight_record.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/file_read.hpp"
#include "training/line_reader.hpp"

namespace vh {
namespace {

// About a day of flight at sixty rows a second; a larger file is no record.
constexpr std::size_t kMaxFlightRecordSize = std::size_t{256} << 20;

void append_number(std::string& out, float value) {
    char buffer[48];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 3);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

void append_count(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

bool read_float(std::string_view text, float& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

bool read_count(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// The events of one row: "", or events joined by ';'.
bool read_events(std::string_view text, FlightRecordRow& row) {
    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        const std::string_view event = text.substr(0, semicolon);
        std::uint64_t n = 0;
        if (event == "restart" && row.confirmed.empty() && !row.completed && !row.restart) {
            row.restart = true;
        } else if (event == "completed" && !row.completed) {
            row.completed = true;
        } else if (event.starts_with("confirmed ") && !row.completed && read_count(event.substr(10), n) && n > 0) {
            row.confirmed.push_back(n);
        } else {
            return false;
        }
        if (semicolon == std::string_view::npos) break;
        text.remove_prefix(semicolon + 1);
        if (text.empty()) return false;
    }
    return true;
}

}  // namespace

void append_flight_record_row(std::string& out, float time, const FlightState& flight, std::uint64_t objective,
                              const FlightRecordEvents& events) {
    for (const float value : {time, flight.x, flight.z, flight.altitude, flight.heading, flight.speed}) {
        append_number(out, value);
        out += ',';
    }
    append_count(out, objective);
    out += ',';
    bool first = true;
    const auto separate = [&] {
        if (!first) out += ';';
        first = false;
    };
    if (events.restart) {
        separate();
        out += "restart";
    }
    for (std::uint64_t n = events.confirmed_from + 1; n <= events.confirmed_to; ++n) {
        separate();
        out += "confirmed ";
        append_count(out, n);
    }
    if (events.completed) {
        separate();
        out += "completed";
    }
    out += '\n';
}

TextResult<std::vector<FlightRecordRow>> parse_flight_record(std::string_view text) {
    std::vector<FlightRecordRow> rows;
    std::size_t line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::unexpected(at_line(line_number, "the line does not end"));
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line_number == 1) {
            if (line != kFlightRecordHeader) return std::unexpected(at_line(1, "not a flight record header"));
            continue;
        }
        std::string_view fields[8];
        std::size_t count = 0;
        for (std::size_t start = 0;;) {
            const std::size_t comma = line.find(',', start);
            if (count < 8) fields[count] = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
            ++count;
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        if (count != 8) return std::unexpected(at_line(line_number, "expected 8 fields"));
        FlightRecordRow row;
        float* numbers[] = {&row.time, &row.x, &row.z, &row.altitude, &row.heading, &row.speed};
        static constexpr const char* kNames[] = {"time", "x", "z", "altitude", "heading", "speed"};
        for (std::size_t i = 0; i < 6; ++i) {
            if (!read_float(fields[i], *numbers[i])) {
                return std::unexpected(at_line(line_number, std::string("invalid ") + kNames[i]));
            }
        }
        if (!read_count(fields[6], row.objective)) return std::unexpected(at_line(line_number, "invalid objective"));
        if (!read_events(fields[7], row)) return std::unexpected(at_line(line_number, "invalid event"));
        // Within one attempt the flight clock and the objectives only grow.
        if (!rows.empty() && !row.restart &&
            (row.time < rows.back().time || row.objective < rows.back().objective)) {
            return std::unexpected(at_line(line_number, "goes back without a restart"));
        }
        rows.push_back(std::move(row));
    }
    if (line_number == 0) return std::unexpected(at_line(1, "not a flight record header"));
    return rows;
}

TextResult<std::vector<FlightRecordRow>> read_flight_record(const std::string& path) {
    const auto file_error = [&path](const SmallFileError& e) -> std::string {
        switch (e.kind) {
        case SmallFileError::Kind::NotRegularFile: return path + ": not a regular file";
        case SmallFileError::Kind::TooLarge: return path + ": larger than 256 MiB, too large for a flight record";
        case SmallFileError::Kind::Os: break;
        }
        return path + ": " + std::strerror(e.os_error);
    };
    const std::vector<std::uint8_t> bytes = VH_TRY_WITH(read_small_file(path, kMaxFlightRecordSize), file_error);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return VH_TRY_WITH(parse_flight_record(text), prefixed(path));
}

}  // namespace vh
