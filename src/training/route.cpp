/*
 * Turns the bytes of a route file into a TrainingRoute, stopping at the first fault found. The
 * whole text is checked as UTF-8, the lines up to the trigger marker are read as points,
 * parse_trigger_data then reads the same bytes for the rules, and last the rules are matched
 * against the number of points. Trimming relies on that first UTF-8 check having passed. A
 * separate test, for when a start and a terrain are known, finds points that lie off the terrain.
 */
#include "training/route.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "core/float_chars.hpp"
#include "core/utf8.hpp"
#include "training/line_reader.hpp"

namespace vh {
namespace {

constexpr std::size_t kMaxPoints = kMaxRoutePoints;

// The Unicode White_Space set.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Trims White_Space from both ends of valid UTF-8 text.
std::string_view trim(std::string_view s) {
    // next_code_point moves its second argument past the character it decodes, so `begin` advances
    // by whole characters and never stops inside one.
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        if (!is_white_space(next_code_point(s, next))) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Going backwards, continuation bytes (10xxxxxx) are stepped over to reach the lead byte:
        // for U+3000, stored as E3 80 80, `start` moves back two bytes before the character is
        // decoded.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t next = start;
        if (!is_white_space(next_code_point(s, next))) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// The shortest decimal form that reads back as `v` ("12" for 12.0).
std::string shortest(float v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: optional sign, digits with an optional fraction, optional
// exponent; the nearest float. Anything else, and anything not finite, is
// refused.
std::optional<float> read_coordinate(std::string_view s) {
    // The syntax is checked by hand before converting, so words such as "inf" or "nan" never reach
    // the conversion. The digit counts taken on the way are needed again if the value is out of
    // range.
    const bool negative = !s.empty() && s[0] == '-';
    const std::size_t sign_length = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    std::size_t i = sign_length;
    const std::size_t int_begin = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    const std::size_t int_digits = i - int_begin;
    std::size_t frac_digits = 0;
    std::size_t frac_begin = i;
    if (i < s.size() && s[i] == '.') {
        frac_begin = ++i;
        while (i < s.size() && is_digit(s[i])) ++i;
        frac_digits = i - frac_begin;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." alone does not.
    if (int_digits + frac_digits == 0) return std::nullopt;
    std::int64_t exponent = 0;  // saturates far beyond any float's range
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
        const std::size_t exp_begin = i;
        while (i < s.size() && is_digit(s[i])) {
            // Further digits are read but no longer counted, which keeps the exponent below 10^10
            // and clear of overflow.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
            ++i;
        }
        if (i == exp_begin) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;

    // The conversion itself does not take a leading '+'.
    const std::string_view unsigned_text = s.substr(sign_length);
    float value = 0;
    const auto [end, ec] = float_from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Out of range is either an overflow (refused) or a value so small
        // that its nearest float is zero (accepted). The decimal magnitude
        // tells which: 0.d... x 10^m, m from the first significant digit.
        std::size_t leading_zeros = 0;
        const auto digit_at = [&](std::size_t k) { return k < int_digits ? s[int_begin + k] : s[frac_begin + k - int_digits]; };
        while (leading_zeros < int_digits + frac_digits && digit_at(leading_zeros) == '0') ++leading_zeros;
        // "1e-50" gives 1 - 0 - 50 = -49 and reads as zero; "0.001e50" has three leading zeros,
        // gives 1 - 3 + 50 = 48 and is refused.
        const std::int64_t magnitude =
            static_cast<std::int64_t>(int_digits) - static_cast<std::int64_t>(leading_zeros) + exponent;
        if (magnitude > 0) return std::nullopt;
        value = 0.0f;
    } else if (ec != std::errc{} || end != unsigned_text.data() + unsigned_text.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    // The sign was cut off before the conversion, so it is put back here.
    return negative ? -value : value;
}

}  // namespace

std::optional<std::uint64_t> read_whole_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!is_digit(c)) return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests that value * 10 + d fits before computing it: after 1844674407370955161 a digit 5
        // still fits, giving the largest 64-bit number, and a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

// Without a ';' find returns npos, and substr then keeps the whole line.
std::string_view route_line_content(std::string_view line) { return trim(line.substr(0, line.find(';'))); }

TextResult<TrainingRoute> parse_training_route(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    const Utf8Check utf8 = check_utf8(text);
    if (!utf8.ok) {
        const std::string index = std::to_string(utf8.valid_up_to);
        // Without an error length the text broke off in the middle of a character; with one, that
        // many bytes are wrong where they stand.
        if (!utf8.error_len) return std::unexpected("invalid UTF-8: incomplete utf-8 byte sequence from index " + index);
        return std::unexpected("invalid UTF-8: invalid utf-8 sequence of " + std::to_string(*utf8.error_len) +
                               " bytes from index " + index);
    }

    TrainingRoute route;
    LineReader lines(text);
    std::string_view line;
    while (lines.next(line)) {
        const std::uint64_t line_number = lines.number();

        // The marker ends the points section. It is looked for in the line as read, before any
        // comment is cut off.
        if (is_trigger_begin_marker(line)) break;
        const std::string_view content = route_line_content(line);
        if (content.empty()) continue;
        // Only lines with content get here, so blank and comment lines may still follow the 32nd
        // point. The limit comes before the syntax, so any further content line gets this message.
        if (route.points.size() == kMaxPoints)
            return std::unexpected(at_line(line_number, "at most " + std::to_string(kMaxPoints) + " points are supported"));

        const std::size_t c1 = content.find(',');
        // Exactly two commas are wanted. A missing first comma is passed on as npos, because npos
        // + 1 would wrap to 0 and search from the start again.
        const std::size_t c2 = c1 == std::string_view::npos ? c1 : content.find(',', c1 + 1);
        if (c2 == std::string_view::npos || content.find(',', c2 + 1) != std::string_view::npos ||
            trim(content.substr(0, c1)) != "point")
            return std::unexpected(at_line(line_number, "expected point, dx, dz"));

        float offset[2];
        const std::string_view pieces[2] = {trim(content.substr(c1 + 1, c2 - c1 - 1)), trim(content.substr(c2 + 1))};
        for (int k = 0; k < 2; ++k) {
            const auto value = read_coordinate(pieces[k]);
            if (!value) return std::unexpected(at_line(line_number, "invalid finite coordinate: " + std::string(pieces[k])));
            offset[k] = *value;
        }
        const RoutePoint point{offset[0], offset[1]};

        // The limit itself is refused: (12, 0) lies exactly 12 units out and fails, (12.5, 0)
        // passes.
        if (std::hypot(point.dx, point.dz) <= kStartClearance)
            return std::unexpected(
                at_line(line_number, "point must be more than " + shortest(kStartClearance) + " units from the start"));
        // Each new point is compared with all the earlier ones, at most 31, and the error names
        // the first that is too near, counted from 1. Points exactly 24 units apart are refused
        // too.
        for (std::size_t j = 0; j < route.points.size(); ++j) {
            const RoutePoint& earlier = route.points[j];
            if (std::hypot(point.dx - earlier.dx, point.dz - earlier.dz) <= kPointSpacing)
                return std::unexpected(at_line(line_number, "point overlaps the radius of point " + std::to_string(j + 1)));
        }
        route.points.push_back(point);
    }
    if (route.points.empty()) return std::unexpected("training requires at least one point");

    route.rules = VH_TRY(parse_trigger_data(bytes));

    const std::size_t n = route.points.size();
    const std::size_t m = route.rules.rules().size();
    // With 3 points, 3 rules mean a route without a landing and 4 rules mean that the last one is
    // the landing.
    if (m != n && m != n + 1)
        return std::unexpected("expected " + std::to_string(n) + " waypoint rules and up to one landing rule, found " +
                               std::to_string(m) + " rules");

    // Rule r confirms objective r: waypoints first, then the landing.
    const auto is_opcode = [](const TriggerOpcode& op, std::string_view name, std::uint64_t r) {
        // The number is compared by value, so "01" matches rule 1. Text that is not a number reads
        // as none, which equals no rule number.
        return op.name == name && op.arguments.size() == 1 && read_whole_number(op.arguments[0]) == r;
    };
    // For 2 points and 3 rules this asks for "reached, 1" with "advance, 1", "reached, 2" with
    // "advance, 2", then "landed, 3" with "finish, 3". Both errors below give the line of the
    // rule's action.
    for (std::size_t i = 0; i < m; ++i) {
        const TriggerRule& rule = route.rules.rules()[i];
        const std::uint64_t r = i + 1;
        const bool landing = r > n;
        const std::string_view condition = landing ? "landed" : "reached";
        const std::string_view action = landing ? "finish" : "advance";
        const std::string rule_text = "rule " + std::to_string(r);
        if (rule.conditions.size() != 1 || !is_opcode(rule.conditions[0].opcode, condition, r))
            return std::unexpected(at_line(rule.action.line, rule_text + " requires only the condition " +
                                                                 std::string(condition) + ", " + std::to_string(r)));
        if (!is_opcode(rule.action, action, r))
            return std::unexpected(at_line(rule.action.line, rule_text + " requires the action " + std::string(action) +
                                                                 ", " + std::to_string(r)));
    }
    route.has_landing = m == n + 1;
    return route;
}

std::optional<std::size_t> first_point_off_terrain(const TrainingRoute& route, float x0, float z0,
                                                   const Terrain& terrain) {
    // The near edges belong to the terrain and the far ones do not: on a width of 100, x = 0 is on
    // it and x = 100 is off.
    const float w = static_cast<float>(terrain.width());
    const float d = static_cast<float>(terrain.height());
    for (std::size_t n = 0; n < route.points.size(); ++n) {
        const float x = x0 + route.points[n].dx;
        const float z = z0 + route.points[n].dz;
        // Written so that a coordinate that is not a number fails too.
        if (!(x >= 0.0f && x < w && z >= 0.0f && z < d)) return n + 1;
    }
    return std::nullopt;
}

}  // namespace vh
