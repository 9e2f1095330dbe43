// The training route parser on fuzzed bytes: a route that keeps every rule
// of the format, or an error; bytes that are not UTF-8 are always refused.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/check.hpp"
#include "training/route.hpp"
#include "training/route_draft.hpp"

namespace {

using namespace vh;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::span<const std::uint8_t> s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::uint8_t b = s[i];
        std::size_t n;
        // These bound the first continuation byte only; later ones always range over 0x80 to 0xBF.
        // Four lead bytes narrow them: E0 80 80 would be an overlong form, ED A0 80 the surrogate
        // U+D800, and F4 90 80 80 would be U+110000.
        std::uint8_t lo = 0x80, hi = 0xBF;
        if (b < 0x80) { ++i; continue; }
        // C0 and C1 match no branch and are refused, as they could only start overlong two-byte
        // forms.
        if (b >= 0xC2 && b <= 0xDF) n = 1;
        else if (b == 0xE0) { n = 2; lo = 0xA0; }
        else if (b == 0xED) { n = 2; hi = 0x9F; }
        else if (b >= 0xE1 && b <= 0xEF) n = 2;
        else if (b == 0xF0) { n = 3; lo = 0x90; }
        else if (b == 0xF4) { n = 3; hi = 0x8F; }
        else if (b >= 0xF1 && b <= 0xF3) n = 3;
        else return false;
        // Must come before s[i + 1] is read. The subtraction cannot wrap, because i is below the
        // size here.
        if (s.size() - i - 1 < n) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (std::size_t k = 2; k <= n; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        i += n + 1;
    }
    return true;
}

// Tells whether the decimal text a stands for r. One leading plus and leading zeros are allowed,
// so "+03" reads as 3, while "", "+" and "-3" read as nothing.
bool reads_as(std::string_view a, std::size_t r) {
    if (a.starts_with('+')) a.remove_prefix(1);
    if (a.empty()) return false;
    std::size_t value = 0;
    for (char c : a) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
        if (value > r) return false;  // also keeps the sum from overflowing
    }
    return value == r;
}

// The rule must have a single condition and one argument on each side, both naming the same number
// r, as in "reached, 2" leading to "advance, 2".
bool is_rule(const TriggerRule& rule, std::size_t r, std::string_view condition, std::string_view action) {
    return rule.conditions.size() == 1 && rule.conditions[0].opcode.name == condition &&
           rule.conditions[0].opcode.arguments.size() == 1 && reads_as(rule.conditions[0].opcode.arguments[0], r) &&
           rule.action.name == action && rule.action.arguments.size() == 1 && reads_as(rule.action.arguments[0], r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto route = parse_training_route(bytes);
    const bool utf8 = is_utf8(bytes);
    if (!route) {
        FUZZ_CHECK(!route.error().empty());
        // Exactly one of the two must hold: bad UTF-8 has to be reported as such, and well-formed
        // text must fail for some other reason.
        FUZZ_CHECK(utf8 != route.error().starts_with("invalid UTF-8: "));
        return 0;
    }
    FUZZ_CHECK(utf8);
    const auto& points = route->points;
    FUZZ_CHECK(!points.empty() && points.size() <= 32);
    for (std::size_t i = 0; i < points.size(); ++i) {
        FUZZ_CHECK(std::isfinite(points[i].dx) && std::isfinite(points[i].dz));
        // Both distances are strict. A point at (12, 0) is refused, while (13, 0) and (-13, 0) may
        // stand together, being 26 apart.
        FUZZ_CHECK(std::hypot(points[i].dx, points[i].dz) > 12.0f);
        for (std::size_t j = 0; j < i; ++j)
            FUZZ_CHECK(std::hypot(points[i].dx - points[j].dx, points[i].dz - points[j].dz) > 24.0f);
    }
    const std::size_t n = points.size();
    const auto rules = route->rules.rules();
    // Rules follow the order of the points, with the landing last. Three points and a landing give
    // reached 1 to 3, then landed 4, which makes four rules.
    FUZZ_CHECK(rules.size() == n + (route->has_landing ? 1 : 0));
    for (std::size_t r = 1; r <= n; ++r) FUZZ_CHECK(is_rule(rules[r - 1], r, "reached", "advance"));
    if (route->has_landing) FUZZ_CHECK(is_rule(rules[n], n + 1, "landed", "finish"));

    // The route editor reads every route the flight accepts, and what it
    // writes back reads as the same route, and is written back unchanged.
    const auto draft = RouteDraft::parse(bytes);
    FUZZ_CHECK(draft.has_value());
    const std::string text = draft->text();
    // A view into text, which must stay alive and unchanged through both parses below.
    const std::span<const std::uint8_t> written(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const auto again = parse_training_route(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->points == route->points && again->has_landing == route->has_landing);
    const auto redrafted = RouteDraft::parse(written);
    // Compared with the first written text and not with the input, whose layout may differ from
    // the editor's own.
    FUZZ_CHECK(redrafted.has_value() && redrafted->text() == text);
    return 0;
}
