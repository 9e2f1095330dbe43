/*
 * Writes a best run as lines of text and reads such text back under strict checks. The reader
 * steps through the header lines in a fixed order, then the legs, then the samples, and the first
 * line that does not fit ends it with a message naming that line. Both directions share one number
 * format: a value read is rounded as the writer would round it before it is checked or kept, so
 * the decimals used in the two functions must stay the same.
 */
#include "training/best_run.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/float_chars.hpp"
#include "core/numeric.hpp"
#include "flight/flight.hpp"

namespace vh {
namespace {

// The reader compares this line and the format line whole, so changing either makes files already
// written unreadable.
constexpr std::string_view kFirstLine = "# varnholt3-mvp best run";
constexpr std::string_view kFormatLine = "format 1";

// Leading zeros are kept, because hex_number accepts exactly 16 digits.
void append_hex(std::string& out, std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 15; i >= 0; --i) out += kDigits[(value >> (4 * i)) & 0xF];
}

// The longest float in fixed notation has 39 digits before the point; with a sign, the point and
// four decimals that is 45 characters, so the buffer suffices.
void append_number(std::string& out, float value, int decimals) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                            std::chars_format::fixed, decimals);
    out.append(buffer, error == std::errc{} ? end : buffer);
}

// The pieces of a line split at single spaces.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        // Two spaces in a row give an empty piece between them, which changes the count of words
        // and so gets the line refused. Without a further space, the length passed to substr is
        // cut to the end of the line.
        const std::size_t space = line.find(' ', start);
        out.push_back(line.substr(start, space - start));
        if (space == std::string_view::npos) return out;
        start = space + 1;
    }
}

std::optional<float> number(std::string_view text) {
    float v = 0;
    // Written in fixed notation: no exponent is read either.
    if (text.empty() || text[0] == '+' || text.find_first_of("eE") != std::string_view::npos) return std::nullopt;
    // The whole text must be used up, so "1.5x" is refused and not read as 1.5.
    const auto [end, error] = float_from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A number as the writer puts it, `decimals` after the point, taken as the
// value the written text reads back as: the checks are then made on what a
// kept run holds, so a run that passes them passes again once written and
// read (a file may hold more decimals than the writer keeps, and legs that
// add up before their rounding need not after it).
float as_written(float value, int decimals) {
    std::string written;
    append_number(written, value, decimals);
    return number(written).value_or(value);
}
// Rounding comes before the caller's range checks: a total of 0.0004 turns into 0.000 and is then
// refused as not above 0.
std::optional<float> number(std::string_view text, int decimals) {
    const std::optional<float> read = number(text);
    if (!read) return std::nullopt;
    return as_written(*read, decimals);
}

std::optional<std::uint64_t> hex_number(std::string_view text) {
    std::uint64_t v = 0;
    if (text.size() != 16) return std::nullopt;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    // The result needs no check: 16 digits already known to be hexadecimal always fit in 64 bits.
    std::from_chars(text.data(), text.data() + text.size(), v, 16);
    return v;
}

// A time and a sum of times agree to the rounding of their three decimals.
bool about(float a, float b, std::size_t terms) {
    // Each written time can be off by half a thousandth, and the total is one more such value,
    // hence terms + 1. Three legs may differ from the total by 0.0024 s, plus a millionth of the
    // sum for float error.
    return std::fabs(a - b) <= 0.0006f * static_cast<float>(terms + 1) + 1e-6f * std::fabs(a);
}

}  // namespace

std::string best_run_name(std::uint64_t route_digest, std::uint64_t terrain_digest) {
    std::string name;
    append_hex(name, route_digest);
    name += '-';
    append_hex(name, terrain_digest);
    return name + ".best";
}

std::string best_run_text(const BestRun& run) {
    std::string out;
    // Only an estimate to avoid repeated growth; a longer text still fits, as the string grows by
    // itself.
    out.reserve(128 + 16 * run.legs.size() + 48 * run.track.size());
    out.append(kFirstLine).append("\n").append(kFormatLine).append("\nroute ");
    append_hex(out, run.route_digest);
    out += "\nterrain ";
    append_hex(out, run.terrain_digest);
    out += "\ntotal ";
    append_number(out, run.total, 3);
    out += '\n';
    for (const float leg : run.legs) {
        out += "leg ";
        append_number(out, leg, 3);
        out += '\n';
    }
    for (const TrackSample& s : run.track) {
        out += "sample ";
        append_number(out, s.time, 3);
        out += ' ';
        append_number(out, s.x, 3);
        out += ' ';
        append_number(out, s.z, 3);
        out += ' ';
        append_number(out, s.altitude, 3);
        out += ' ';
        // The heading alone has four decimals, and the reader rounds its fifth number to match.
        append_number(out, s.heading, 4);
        out += '\n';
    }
    return out;
}

TextResult<BestRun> parse_best_run(std::string_view text) {
    if (text.size() > kMaxBestRunFileSize) return std::unexpected("larger than 16 MiB");
    BestRun run;
    // What the next line may be: the header's lines in order, then legs,
    // then samples.
    enum class Expect { First, Format, Route, Terrain, Total, Leg, Sample } expect = Expect::First;
    std::size_t number_of_line = 0;
    float legs_sum = 0;
    const auto fail = [&](std::string_view what) {
        std::string message = "line ";
        message.append(std::to_string(number_of_line)).append(": ").append(what);
        return std::unexpected(std::move(message));
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a line feed is still read, so that a fault in it is reported first;
        // the missing line feed itself is refused after the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number_of_line;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::vector<std::string_view> w = words(line);
        switch (expect) {
        case Expect::First:
            if (line != kFirstLine) return fail("not a best-run file");
            expect = Expect::Format;
            continue;
        case Expect::Format:
            if (line != kFormatLine) return fail("not format 1");
            expect = Expect::Route;
            continue;
        case Expect::Route:
        case Expect::Terrain: {
            const std::string_view key = expect == Expect::Route ? "route" : "terrain";
            // The word count is tested first, because w[1] exists only if there are two words.
            const std::optional<std::uint64_t> digest = w.size() == 2 && w[0] == key ? hex_number(w[1]) : std::nullopt;
            if (!digest) return fail(std::string("expected ").append(key).append(" and 16 hexadecimal digits"));
            (expect == Expect::Route ? run.route_digest : run.terrain_digest) = *digest;
            expect = expect == Expect::Route ? Expect::Terrain : Expect::Total;
            continue;
        }
        case Expect::Total: {
            // A missing or unreadable number counts as 0, which is refused too.
            const float total = w.size() == 2 && w[0] == "total" ? number(w[1], 3).value_or(0.0f) : 0.0f;
            // Written as a negation so that everything not above 0 is refused, including the 0
            // that stands for an unreadable number.
            if (!(total > 0)) return fail("expected total and a time above 0");
            run.total = total;
            expect = Expect::Leg;
            continue;
        }
        case Expect::Leg:
            // Legs have no closing line: the first line that is not a leg ends them. The sum is
            // checked at that moment, once, and the same line then falls through to be read as the
            // first sample.
            if (w.size() == 2 && w[0] == "leg") {
                const std::optional<float> leg = number(w[1], 3);
                if (!leg || *leg < 0) return fail("expected leg and a time");
                // Tested before adding, so a run may have exactly kMaxBestRunLegs legs.
                if (run.legs.size() == kMaxBestRunLegs) return fail("more legs than a route has");
                run.legs.push_back(*leg);
                legs_sum += *leg;
                continue;
            }
            if (run.legs.empty()) return fail("expected leg and a time");
            if (!about(legs_sum, run.total, run.legs.size())) return fail("the legs do not add up to the total");
            expect = Expect::Sample;
            [[fallthrough]];
        case Expect::Sample: {
            if (w.size() != 6 || w[0] != "sample") return fail("expected sample and five numbers");
            std::array<float, 5> v{};
            for (std::size_t i = 0; i < 5; ++i) {
                const std::optional<float> n = number(w[i + 1], i == 4 ? 4 : 3);
                if (!n) return fail("expected sample and five numbers");
                v[i] = *n;
            }
            const TrackSample s{.time = v[0], .x = v[1], .z = v[2], .altitude = v[3], .heading = v[4]};
            // Two samples may share a time, but none may go back. The track may run one second
            // past the total: with a total of 83.417, up to 84.417.
            if (s.time < 0 || (!run.track.empty() && s.time < run.track.back().time) || s.time > run.total + 1.0f)
                return fail("a sample out of the order of time");
            if (s.altitude < kMinAltitude || s.altitude > kMaxAltitude) return fail("an altitude out of range");
            // A heading just short of a whole turn is written as one.
            if (s.heading < 0 || s.heading > as_written(kTwoPi, 4)) return fail("a heading out of range");
            if (run.track.size() == kMaxBestRunSamples) return fail("too many samples");
            run.track.push_back(s);
            continue;
        }
        }
    }
    if (expect != Expect::Sample) {
        ++number_of_line;
        return fail(expect == Expect::Leg ? "no samples" : "the file ends early");
    }
    // The text cannot be empty here, since reaching the samples took several lines.
    if (text.back() != '\n') return fail("the last line has no end");
    return run;
}

}  // namespace vh
