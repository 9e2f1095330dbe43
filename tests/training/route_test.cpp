/*
 * Feeds route texts to the parser and checks either the route that comes out or the exact wording
 * of the refusal. Small helpers build the point lines and the matching rule block, and tables of
 * named cases combine them so that a case differs from a valid route in the detail it is about.
 * Separate tests cover line counting with both kinds of line end, the reading of whole numbers,
 * and random or very large input. Because messages are compared as whole strings, the tests also
 * fix the order in which the parser makes its checks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "route_fixtures.hpp"
#include "training/route.hpp"

namespace vh {
namespace {

using test::builtin_route;

TextResult<TrainingRoute> parse(std::string_view text) { return test::parse_route(text); }
std::string rules(int n, bool landing) { return test::route_rules(n, landing); }

// The text must not be empty. The rule block this is used on ends in a line feed, so exactly that
// one character goes.
std::string without_final_line_feed(std::string text) {
    text.pop_back();
    return text;
}

// n points 30 units apart along +z, one per line.
std::string points(int n) {
    // Steps of 30 stay beyond the 12 units required from the start and the 24 between points, so a
    // text built here can fail only for its number of points or for what is added to it.
    std::string text;
    for (int k = 1; k <= n; ++k) text += "point, 0, " + std::to_string(30 * k) + "\n";
    return text;
}

TEST(Route, ParsesTheBuiltInRoute) {
    const std::string text = builtin_route();
    ASSERT_EQ(text.size(), 305u);
    const auto route = parse(text);
    ASSERT_TRUE(route) << route.error();
    EXPECT_EQ(route->points, (std::vector<RoutePoint>{{0, 45}, {0, 90}, {0, 135}}));
    ASSERT_EQ(route->rules.rules().size(), 4u);
    EXPECT_EQ(route->rules.rules()[3].action.name, "finish");
    EXPECT_EQ(route->rules.rules()[3].action.line, 25u);
    EXPECT_TRUE(route->has_landing);
}

TEST(Route, AcceptsWhatUsersWrite) {
    // The two distance cases lie just past the limits: 12.5 against 12 from the start, and 69.5 -
    // 45 = 24.5 against 24 between points. In the nearest float case 16777217 is 2^24 + 1, which a
    // float cannot hold, so it reads as 16777216. An underflowing dx becomes zero and is accepted
    // because dz alone keeps the point clear of the start. The words of the rules may be in any
    // case, unlike the word point.
    struct Case {
        const char* name;
        std::string text;
        std::vector<RoutePoint> points;
        bool has_landing;
    } cases[] = {
        {"no landing", points(2) + rules(2, false), {{0, 30}, {0, 60}}, false},
        {"free spaces and a comment", "point , 0 , 45 ; first\n" + rules(1, true), {{0, 45}}, true},
        {"just beyond the clearance", "point, 0, 12.5\n" + rules(1, false), {{0, 12.5f}}, false},
        {"just beyond the spacing", "point, 0, 45\npoint, 0, 69.5\n" + rules(2, false), {{0, 45}, {0, 69.5f}}, false},
        {"number forms", "point, +1.5e1, -2E+1\npoint,-.5,60.\n" + rules(2, false), {{15, -20}, {-0.5f, 60}}, false},
        {"underflow reads as zero", "point, 1e-50, -20\n" + rules(1, false), {{0, -20}}, false},
        {"subnormal", "point, 1e-40, 20\n" + rules(1, false), {{1e-40f, 20}}, false},
        {"nearest float", "point, 0.1, 16777217\n" + rules(1, false), {{0.1f, 16777216.0f}}, false},
        {"unicode white space and no final line feed",
         "\t\xE3\x80\x80point\xE2\x80\x83,\xC2\xA0 0,\xE2\x80\xA9 50\xC2\x85 ; \xC3\xA9\n" + without_final_line_feed(rules(1, false)),
         {{0, 50}}, false},
        {"32 points, then comments and blank lines", points(32) + "; done\n\n  \n" + rules(32, true), {}, true},
        {"number arguments with zeros and plus",
         "point, 0, 50\npoint, 0, 100\n; trigger data begins\nIF\nREACHED, 01\nTHEN\nAdvance,+1\nif\nreached,0002\nthen\n"
         "advance,2 ; second\n<\n; trigger data ends\n",
         {{0, 50}, {0, 100}}, false},
    };
    for (const auto& c : cases) {
        const auto route = parse(c.text);
        ASSERT_TRUE(route) << c.name << ": " << route.error();
        // The case with 32 points leaves its list empty to save writing them out; the rule count
        // below still checks how many were read.
        if (!c.points.empty()) {
            EXPECT_EQ(route->points, c.points) << c.name;
        }
        EXPECT_EQ(route->has_landing, c.has_landing) << c.name;
        // An accepted route has one rule for each point and one more for a landing, in that order.
        EXPECT_EQ(route->rules.rules().size(), route->points.size() + (c.has_landing ? 1 : 0)) << c.name;
    }
}

TEST(Route, RefusesWithTheLine) {
    // These points are valid and 45 units apart, so the cases built on them get through the point
    // checks and fail in the rule block.
    const std::string three = "point, 0, 45\npoint, 0, 90\npoint, 0, 135\n";  // lines 1-3
    // Rule block after `three`: begin marker on line 4, rules from line 5.
    const auto block = [](const std::string& body) { return "; trigger data begins\n" + body + "<\n; trigger data ends\n"; };
    const std::string r1 = "if\nreached, 1\nthen\nadvance, 1\n";  // lines 5-8
    const std::string r2 = "if\nreached, 2\nthen\nadvance, 2\n";
    // The number of rules is checked before their contents. Three points allow three or four
    // rules, so five are refused by count even though the fourth is also a wrong landing rule.
    const std::string r3 = "if\nreached, 3\nthen\nadvance, 3\n";  // action on line 16

    struct Case {
        const char* name;
        std::string text;
        // Faults in one line start with its number; those of the whole file, such as no points or
        // no begin marker, have no line to name.
        std::string message;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBFpoint, 0, 45\n" + rules(1, false), "line 1: expected point, dx, dz"},
        {"capital word", "; first\nPoint, 0, 45\n" + rules(1, false), "line 2: expected point, dx, dz"},
        {"upper-case word", "POINT, 0, 45\n" + rules(1, false), "line 1: expected point, dx, dz"},
        {"three numbers", "point, 0, 45, 0\n" + rules(1, false), "line 1: expected point, dx, dz"},
        {"one number", "point, 0\n" + rules(1, false), "line 1: expected point, dx, dz"},
        {"no comma", "point\n" + rules(1, false), "line 1: expected point, dx, dz"},
        {"comma inside the word", "poi,nt, 0, 45\n" + rules(1, false), "line 1: expected point, dx, dz"},
        {"rules without a marker", "point, 0, 45\nif\n", "line 2: expected point, dx, dz"},
        {"marker behind text", "point, 0, 45\nx ; trigger data begins\n", "line 2: expected point, dx, dz"},
        {"empty coordinate", "point, , 5\n", "line 1: invalid finite coordinate: "},
        {"nan", "\r\npoint, nan, 5\r\n", "line 2: invalid finite coordinate: nan"},
        {"inf", "point, inf, 5\n", "line 1: invalid finite coordinate: inf"},
        {"overflow", "point, 1e39, 5\n", "line 1: invalid finite coordinate: 1e39"},
        {"overflow by rounding", "point, 3.4028236e38, 5\n", "line 1: invalid finite coordinate: 3.4028236e38"},
        {"huge exponent", "point, 5, 0.001e99999999999999999999\n",
         "line 1: invalid finite coordinate: 0.001e99999999999999999999"},
        {"hexadecimal", "point, 0x10, 5\n", "line 1: invalid finite coordinate: 0x10"},
        {"bare exponent", "point, 1e, 5\n", "line 1: invalid finite coordinate: 1e"},
        {"lone point", "point, ., 5\n", "line 1: invalid finite coordinate: ."},
        {"two signs", "point, +-1, 50\n", "line 1: invalid finite coordinate: +-1"},
        {"inner space", "point, 1 0, 50\n", "line 1: invalid finite coordinate: 1 0"},
        {"dz checked after dx", "point, 20, 5x\n", "line 1: invalid finite coordinate: 5x"},
        {"exactly at the clearance", "point, 0, 12\n", "line 1: point must be more than 12 units from the start"},
        {"inside the clearance", "point, -3, 4\n", "line 1: point must be more than 12 units from the start"},
        {"exactly at the spacing", "point, 0, 45\npoint, 0, 69\n", "line 2: point overlaps the radius of point 1"},
        {"first overlap named", "point, 0, 45\npoint, 30, 45\npoint, 15, 50\n", "line 3: point overlaps the radius of point 1"},
        {"later overlap", "point, 0, 45\npoint, 40, 45\npoint, 40, 60\n", "line 3: point overlaps the radius of point 2"},
        {"33rd point", points(32) + "; comment\npoint, 0, 5000\n", "line 34: at most 32 points are supported"},
        {"33rd line is not even a point", points(32) + "\nnonsense\n", "line 34: at most 32 points are supported"},
        {"no points", "; nothing\n" + rules(0, false), "training requires at least one point"},
        {"empty file", "", "training requires at least one point"},
        {"no trigger data", three, "missing trigger data begin marker"},
        {"trigger data error", three + block(r1 + "advance, 1\n"), "line 9: expected IF or <"},
        {"too few rules", three + block(r1 + r2), "expected 3 waypoint rules and up to one landing rule, found 2 rules"},
        {"too many rules", three + block(r1 + r2 + r3 + r1 + r1),
         "expected 3 waypoint rules and up to one landing rule, found 5 rules"},
        {"rules out of order", three + block(r2 + r1 + r3), "line 8: rule 1 requires only the condition reached, 1"},
        {"two conditions", three + block("if\nreached, 1\nand\nreached, 1\nthen\nadvance, 1\n" + r2 + r3),
         "line 10: rule 1 requires only the condition reached, 1"},
        {"two arguments", three + block("if\nreached, 1, 2\nthen\nadvance, 1\n" + r2 + r3),
         "line 8: rule 1 requires only the condition reached, 1"},
        {"no argument", three + block("if\nreached\nthen\nadvance, 1\n" + r2 + r3),
         "line 8: rule 1 requires only the condition reached, 1"},
        {"negative", three + block("if\nreached, -1\nthen\nadvance, 1\n" + r2 + r3),
         "line 8: rule 1 requires only the condition reached, 1"},
        {"fraction", three + block("if\nreached, 1.0\nthen\nadvance, 1\n" + r2 + r3),
         "line 8: rule 1 requires only the condition reached, 1"},
        {"two plus signs", three + block("if\nreached, ++1\nthen\nadvance, 1\n" + r2 + r3),
         "line 8: rule 1 requires only the condition reached, 1"},
        {"beyond 64 bits", three + block("if\nreached, 18446744073709551617\nthen\nadvance, 1\n" + r2 + r3),
         "line 8: rule 1 requires only the condition reached, 1"},
        {"wrong action number", three + block("if\nreached, 1\nthen\nadvance, 2\n" + r2 + r3),
         "line 8: rule 1 requires the action advance, 1"},
        {"wrong action name", three + block(r1 + r2 + "if\nreached, 3\nthen\nfinish, 3\n"),
         "line 16: rule 3 requires the action advance, 3"},
        {"landing written as a waypoint", three + block(r1 + r2 + r3 + "if\nreached, 4\nthen\nfinish, 4\n"),
         "line 20: rule 4 requires only the condition landed, 4"},
        {"landing action", three + block(r1 + r2 + r3 + "if\nlanded, 4\nthen\nadvance, 4\n"),
         "line 20: rule 4 requires the action finish, 4"},
        {"invalid byte", "point, 0, 45\n\xFF\n", "invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 13"},
        {"cut sequence", "ab\xE2\x82x", "invalid UTF-8: invalid utf-8 sequence of 2 bytes from index 2"},
        {"four-byte start", "\xF0\x90\x80x", "invalid UTF-8: invalid utf-8 sequence of 3 bytes from index 0"},
        {"surrogate", "a\xED\xA0\x80", "invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 1"},
        {"overlong", "\xC0\xAF", "invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "invalid UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
        {"ends inside a sequence", "point\xE2\x82", "invalid UTF-8: incomplete utf-8 byte sequence from index 5"},
    };
    // The number 18446744073709551617 is 2^64 + 1 and would wrap round to 1, the value the rule
    // wants, so its case shows that overflow is refused. The UTF-8 cases count bytes from zero:
    // the first point line takes 13 bytes, which puts the bad byte at index 13. Encoding is
    // checked before any line is read, since "ab" would otherwise be refused as a point.
    for (const auto& c : cases) {
        const auto route = parse(c.text);
        ASSERT_FALSE(route) << c.name;
        EXPECT_EQ(route.error(), c.message) << c.name;
    }
}

TEST(Route, LineNumbersIgnoreCarriageReturns) {
    std::string lf = "; head\n\npoint, 0, 45\n" + rules(1, false);
    lf.replace(lf.find("advance, 1"), 10, "advance, 7");
    std::string crlf;
    // A carriage return goes in before each line feed; counting both as line ends would double the
    // reported line.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {lf, crlf}) {
        const auto route = parse(text);
        ASSERT_FALSE(route);
        EXPECT_EQ(route.error(), "line 8: rule 1 requires the action advance, 1");
    }
}

TEST(Route, NumberArguments) {
    EXPECT_EQ(read_whole_number("1"), 1u);
    EXPECT_EQ(read_whole_number("01"), 1u);
    EXPECT_EQ(read_whole_number("+1"), 1u);
    EXPECT_EQ(read_whole_number("18446744073709551615"), UINT64_MAX);
    // The last value is 2^64, one past the largest accepted. A leading space is refused as well,
    // so a caller has to trim the argument first.
    for (const char* bad : {"", "+", "++1", "-1", "1.0", " 1", "1a", "18446744073709551616"})
        EXPECT_EQ(read_whole_number(bad), std::nullopt) << bad;
}

// Whatever the bytes, the parser answers with a route or a message.
TEST(Route, SurvivesAnyBytes) {
    // A fixed seed repeats the same bytes on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (std::size_t size : {1u, 7u, 100u, 4096u, 1u << 20}) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const auto route = parse_training_route(bytes);
        // A route needs a point, both markers and a rule, which random bytes will not form; one
        // byte or seven could not even hold them.
        ASSERT_FALSE(route);
        EXPECT_FALSE(route.error().empty());
    }

    // Printable noise made of the route's own characters.
    const std::string alphabet = "point,;0123456789.e+-\n\r \t<ifthenreachedadvance";
    // This text is plain ASCII, so it gets past the UTF-8 check and exercises the reading of lines
    // and numbers, which random bytes seldom reach. A route would be accepted too; a refusal
    // without a message would not.
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const std::size_t size = random() % 2000;
        for (std::size_t i = 0; i < size; ++i) text += alphabet[random() % alphabet.size()];
        const auto route = parse(text);
        if (!route) {
            EXPECT_FALSE(route.error().empty());
        }
    }

    std::string many;
    for (int k = 1; k <= 10000; ++k) many += "point, " + std::to_string(k) + ", " + std::to_string(30 * k) + "\n";
    EXPECT_EQ(parse(many + rules(10000, false)).error(), "line 33: at most 32 points are supported");

    // A one with 2^20 zeros overflows a float. The message repeats the number in full, hence the
    // expected length: the prefix, the zeros and the leading 1.
    const std::string long_number = "point, 1" + std::string(1 << 20, '0') + ", 50\n";
    EXPECT_EQ(parse(long_number).error().size(), std::string("line 1: invalid finite coordinate: ").size() + (1 << 20) + 1);
    // The only nonzero digit comes after 2^20 zeros, so dx underflows to 0 and the point is
    // accepted at (0, 50).
    const std::string long_fraction = "point, 0." + std::string(1 << 20, '0') + "1, 50\n" + rules(1, false);
    ASSERT_TRUE(parse(long_fraction));
    EXPECT_EQ(parse(long_fraction)->points[0], (RoutePoint{0, 50}));
    const std::string long_line = "; " + std::string(1 << 20, 'x') + "\npoint, 0, 45\n" + rules(1, false);
    EXPECT_TRUE(parse(long_line));
}

}  // namespace
}  // namespace vh
