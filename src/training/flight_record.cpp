/*
 * Writes flight records as rows of comma-separated fields and reads them back line by line.
 * FlightRecordParser does all the checking and remembers the row before, so lines must reach it in
 * file order, the header first, and end() must be called after the last one. parse_flight_record
 * feeds it from a text in memory, visit_flight_record from a file in blocks, and
 * read_flight_record collects what the latter visits. A separate check compares a record's route
 * and terrain fingerprints with those being flown.
 */
#include "training/flight_record.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/file_read.hpp"
#include "core/float_chars.hpp"
#include "training/line_reader.hpp"

namespace vh {
namespace {

// About a day of flight at sixty rows a second; a larger file is no record.
constexpr std::size_t kMaxFlightRecordSize = std::size_t{256} << 20;

// Three decimals always, so no exponent appears; the longest float then takes 44 characters and
// fits the buffer.
void append_number(std::string& out, float value) {
    char buffer[48];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 3);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

// The largest 64-bit count has 20 digits, so the buffer suffices.
void append_count(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

// The whole text must be one finite number. On failure `value` may still have been changed, so
// callers must not use it then.
bool read_float(std::string_view text, float& value) {
    const auto [end, error] = float_from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

// A fingerprint: exactly 16 hexadecimal digits, as Digest::hex writes them.
bool read_digest(std::string_view text, std::uint64_t& value) {
    if (text.size() != 16) return false;
    // Sixteen digits fill 64 bits exactly, so the value cannot overflow. Upper-case digits are
    // read too, though the writer uses lower case.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc{} && end == text.data() + text.size();
}

void append_digest(std::string& out, std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 15; i >= 0; --i) out += kDigits[(value >> (4 * i)) & 0xF];
}

std::string digest_hex(std::uint64_t value) {
    std::string text;
    append_digest(text, value);
    return text;
}

// A sign, an empty text, trailing characters and a number beyond 64 bits all fail.
bool read_count(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// The events of one row: "", or events joined by ';'.
bool read_events(std::string_view text, FlightRecordRow& row) {
    // Events must come in the writer's order: at most one restart, then confirmations, then at
    // most one completion, as in "restart;confirmed 1;completed". The tests look at what the row
    // already holds, so the caller must clear its events first.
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
        // Nothing after a semicolon means a trailing one, as in "restart;". Without this test the
        // loop would end and accept it.
        if (text.empty()) return false;
    }
    return true;
}

std::string too_long(std::uint64_t line_number) {
    return at_line(line_number, "longer than " + std::to_string(kMaxFlightRecordLine) + " bytes");
}

}  // namespace

// Appends one row in the ten-field form: six numbers, the objective, the events and two
// fingerprints. The header line is left to the caller.
void append_flight_record_row(std::string& out, float time, const FlightState& flight, std::uint64_t objective,
                              const FlightRecordEvents& events, const FlightRecordOrigin& origin) {
    for (const float value : {time, flight.x, flight.z, flight.altitude, flight.heading, flight.speed}) {
        append_number(out, value);
        out += ',';
    }
    append_count(out, objective);
    out += ',';
    bool first = true;
    // Puts a semicolon before every event but the first, so a row without events has an empty
    // field.
    const auto separate = [&] {
        if (!first) out += ';';
        first = false;
    };
    if (events.restart) {
        separate();
        out += "restart";
    }
    // confirmed_from is the count before the row and is not written itself: from 1 to 3 gives
    // "confirmed 2;confirmed 3", and equal counts give nothing.
    for (std::uint64_t n = events.confirmed_from + 1; n <= events.confirmed_to; ++n) {
        separate();
        out += "confirmed ";
        append_count(out, n);
    }
    if (events.completed) {
        separate();
        out += "completed";
    }
    out += ',';
    append_digest(out, origin.route);
    out += ',';
    append_digest(out, origin.terrain);
    out += '\n';
}

// Takes one line without its line feed. The header yields a null pointer, a row yields a pointer
// to the parser's single row, which the next call overwrites, so a caller that keeps rows must
// copy them.
TextResult<const FlightRecordRow*> FlightRecordParser::line(std::string_view line) {
    ++line_number_;
    if (line.size() > kMaxFlightRecordLine) return std::unexpected(too_long(line_number_));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line_number_ == 1) {
        // The header settles the field count for the whole record: ten with the route and terrain
        // fingerprints, eight without.
        if (line == kFlightRecordHeader) fields_ = 10;
        else if (line == kFlightRecordHeaderWithoutOrigin) fields_ = 8;
        else return std::unexpected(at_line(1, "not a flight record header"));
        return nullptr;
    }
    // One pass over the bytes for the commas: rows are short, and a search
    // per field would cost more than the field.
    const auto wrong_count = [&] {
        return std::unexpected(at_line(line_number_, "expected " + std::to_string(fields_) + " fields"));
    };
    // Room for one comma more than a row has, which the optimiser cannot
    // tell from the header's field count.
    std::size_t commas[10];
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ',') continue;
        // Refusing a surplus comma before it is stored keeps the index inside the array: a
        // ten-field row stores nine.
        if (count == fields_ - 1) return wrong_count();
        commas[count++] = i;
    }
    if (count != fields_ - 1) return wrong_count();
    const auto field = [&](std::size_t i) {
        // A field runs from just after the comma before it up to its own comma; the first starts
        // at 0 and the last ends with the line.
        const std::size_t start = i == 0 ? 0 : commas[i - 1] + 1;
        return line.substr(start, (i == fields_ - 1 ? line.size() : commas[i]) - start);
    };
    // The row is reused: its events' buffer keeps its room from line to line.
    FlightRecordRow& row = row_;
    // read_events only adds to the row, and its order checks would otherwise trip over the events
    // of the line before.
    row.restart = row.completed = false;
    row.confirmed.clear();
    // The order here is the order of the fields and must match both kNames and the writer.
    float* numbers[] = {&row.time, &row.x, &row.z, &row.altitude, &row.heading, &row.speed};
    static constexpr const char* kNames[] = {"time", "x", "z", "altitude", "heading", "speed"};
    for (std::size_t i = 0; i < 6; ++i) {
        // The flight clock starts at 0 and never runs backwards.
        if (!read_float(field(i), *numbers[i]) || (i == 0 && row.time < 0)) {
            return std::unexpected(at_line(line_number_, std::string("invalid ") + kNames[i]));
        }
    }
    if (!read_count(field(6), row.objective)) return std::unexpected(at_line(line_number_, "invalid objective"));
    if (!read_events(field(7), row)) return std::unexpected(at_line(line_number_, "invalid event"));
    if (fields_ == 10) {
        // Read into a local, because row.origin still holds the fingerprints of the row before,
        // which the comparison below needs.
        FlightRecordOrigin origin;
        if (!read_digest(field(8), origin.route)) return std::unexpected(at_line(line_number_, "invalid route"));
        if (!read_digest(field(9), origin.terrain)) return std::unexpected(at_line(line_number_, "invalid terrain"));
        // One record, one route and one terrain.
        if (after_row_ && row.origin && origin != *row.origin)
            return std::unexpected(at_line(line_number_, "another route or terrain than the rows before"));
        row.origin = origin;
    }
    // Within one attempt the flight clock and the objectives only grow.
    if (after_row_ && !row.restart && (row.time < last_time_ || row.objective < last_objective_)) {
        return std::unexpected(at_line(line_number_, "goes back without a restart"));
    }
    // Reached only when every check has passed. After a restart these take the new, lower values:
    // a row at 95.200 may be followed by a restart at 0.000, and later rows are then measured
    // against 0.000.
    after_row_ = true;
    last_time_ = row.time;
    last_objective_ = row.objective;
    return &row;
}

// Checks the start of a line whose line feed has not arrived yet, so that an overlong line is
// refused without waiting for its end. The line is not counted yet, hence the + 1.
Status FlightRecordParser::pending(std::string_view partial) const {
    if (partial.size() > kMaxFlightRecordLine) return std::unexpected(too_long(line_number_ + 1));
    return {};
}

// `rest` is what follows the last line feed and must be empty; if it is too long, that is the
// error reported. An empty record fails, but one with only a header passes.
Status FlightRecordParser::end(std::string_view rest) const {
    if (!rest.empty()) {
        VH_TRY(pending(rest));
        return std::unexpected(at_line(line_number_ + 1, "the line does not end"));
    }
    if (line_number_ == 0) return std::unexpected(at_line(1, "not a flight record header"));
    return {};
}

TextResult<std::vector<FlightRecordRow>> parse_flight_record(std::string_view text) {
    std::vector<FlightRecordRow> rows;
    FlightRecordParser parser;
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        // The null pointer for the header is skipped; rows are copied because the parser reuses
        // its own.
        if (const FlightRecordRow* row = VH_TRY(parser.line(text.substr(0, lf)))) rows.push_back(*row);
        text.remove_prefix(lf + 1);
    }
    VH_TRY(parser.end(text));
    return rows;
}

// Rows are handed on as they are read, so `visit` may have seen many before a later line fails; a
// caller must be ready to discard them. The reference is good only during the call.
Status visit_flight_record(const std::string& path, const std::function<void(const FlightRecordRow&)>& visit) {
    const auto too_large = [&path] { return path + ": larger than 256 MiB, too large for a flight record"; };
    const auto os_error = [&path](int err) { return path + ": " + std::strerror(err); };
    const auto file_error = [&](const FileReadError& e) -> std::string {
        if (e.kind == FileReadError::Kind::NotRegularFile) return path + ": not a regular file";
        return os_error(e.os_error);
    };
    ReadOnlyFile file = VH_TRY_WITH(ReadOnlyFile::open(path), file_error);
    if (VH_TRY_WITH(file.size(), os_error) > kMaxFlightRecordSize) return std::unexpected(too_large());

    // The lines of one block are handed on from the buffer; a line cut by
    // the block's end moves to the front and the next read completes it.
    // As no line is longer than kMaxFlightRecordLine, that part always
    // leaves most of the buffer for the read.
    constexpr std::size_t kBlock = std::size_t{64} << 10;
    // Were the buffer ever full of held bytes, a read of length 0 would look like the end of the
    // file. pending() keeps the held part within one line's limit, so that cannot happen.
    static_assert(kBlock > 2 * kMaxFlightRecordLine);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
    FlightRecordParser parser;
    std::size_t held = 0;
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t got = VH_TRY_WITH(
            file.read_some(reinterpret_cast<std::uint8_t*>(buffer.get()) + held, kBlock - held), os_error);
        if (got == 0) break;
        // A file that grows while it is read is refused once it passes the limit.
        total += got;
        if (total > kMaxFlightRecordSize) return std::unexpected(too_large());
        const std::string_view block(buffer.get(), held + got);
        std::size_t start = 0;
        // The part held from the last block has no line feed.
        for (std::size_t lf = block.find('\n', held); lf != std::string_view::npos; lf = block.find('\n', start)) {
            const FlightRecordRow* row = VH_TRY_WITH(parser.line(block.substr(start, lf - start)), prefixed(path));
            if (row) visit(*row);
            // From here on the search starts after the line just handled; only the first search of
            // a block skips the held part.
            start = lf + 1;
        }
        VH_TRY_WITH(parser.pending(block.substr(start)), prefixed(path));
        // If the last line feed of a full 65536-byte block is at 65499, 36 bytes are held and the
        // next read asks for 65500. With no line feed at all, start is 0 and the whole block is
        // held.
        held = block.size() - start;
        // Source and target can overlap when the held part is longer than what precedes it, which
        // memcpy does not allow.
        std::memmove(buffer.get(), buffer.get() + start, held);
    }
    VH_TRY_WITH(parser.end(std::string_view(buffer.get(), held)), prefixed(path));
    return {};
}

// Collects copies of all rows; if any line fails, the rows read so far are dropped and only the
// error is returned.
TextResult<std::vector<FlightRecordRow>> read_flight_record(const std::string& path) {
    std::vector<FlightRecordRow> rows;
    VH_TRY(visit_flight_record(path, [&rows](const FlightRecordRow& row) { rows.push_back(row); }));
    return rows;
}

}  // namespace vh

namespace vh {

Status check_flight_record_origin(const std::optional<FlightRecordOrigin>& origin, const FlightRecordOrigin& flown) {
    // A record in the eight-field form names no route or terrain, so there is nothing to compare
    // and it is accepted.
    if (!origin) return {};
    const FlightRecordOrigin& recorded = *origin;
    const auto refuse = [](std::string_view what, std::uint64_t was, std::uint64_t is) {
        return std::unexpected("flown on another " + std::string(what) + " (recorded " + digest_hex(was) +
                               ", given " + digest_hex(is) + ")");
    };
    // The route is compared first, so when both differ the message speaks of the route only.
    if (recorded.route != flown.route) return refuse("route", recorded.route, flown.route);
    if (recorded.terrain != flown.terrain) return refuse("terrain", recorded.terrain, flown.terrain);
    return {};
}

}  // namespace vh
