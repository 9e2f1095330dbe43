/*
 * Checks trigger scripts from text to firing: parsing into rules, the storage of their texts, the
 * evaluation of a rule's conditions, and the engine that runs the rules tick by tick. The parser
 * tests compare whole scripts or exact error messages, line numbers included. The evaluation and
 * engine tests mostly get their scripts from the same parser, through block, script_of and
 * rule_of, so a parser fault shows up there too. The handlers defined here answer the conditions
 * and record the calls, which lets a test check what was asked and in which order, not just the
 * result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "route_fixtures.hpp"
#include "training/trigger.hpp"

namespace vh {
namespace {

// The parser gets a view of the bytes of `text`, not a copy. Many callers pass a temporary that is
// gone by the time they read the result, so the script must own its texts.
TextResult<TriggerScript> parse(const std::string& text) {
    // The length comes from size(), not from a terminator, so zero bytes inside the text reach the
    // parser like any others.
    return parse_trigger_data({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A block whose begin marker is line 1: the first line of `body` is line 2.
std::string block(const std::string& body) { return "; Trigger data begins\n" + body + "\n<\n; Trigger data ends\n"; }

using test::op;

TEST(TriggerParser, ReadsRulesWithTheirConnectorsAndLines) {
    const std::string text =
        "not a rule, before the block\n"              // 1
        "IF\n"                                         // 2
        "  ;;; TRIGGER DATA BEGINS HERE\n"             // 3
        "\n"                                           // 4
        "; a comment\n"                                // 5
        "if ; first rule\n"                            // 6
        "   Reached, 1 ; first waypoint\n"             // 7
        "OR\n"                                         // 8
        "reached,2\n"                                  // 9
        "and\n"                                        // 10
        "\t altitude ,  Above 30 , x\n"                // 11
        "  AnDn  \n"                                   // 12
        "landed\n"                                     // 13
        "Then\n"                                       // 14
        "advance, 1\n"                                 // 15
        "; trigger data ends\n"                        // 16: a comment here
        "IF\n"                                         // 17
        "\xA0" "a_b9\x85\n"                            // 18
        "THEN\n"                                       // 19
        "FINISH\n"                                     // 20
        "<\n"                                          // 21
        "IF nonsense, ,\n"                             // 22
        "; Trigger Data Ends\n"                        // 23
        "anything at all\n";
    auto r = parse(text);
    ASSERT_TRUE(r) << r.error();
    using C = TriggerConnector;
    const TriggerScript expected = test::script_of_rules({
        {{{C::And, op("reached", {"1"}, 7)},
          {C::Or, op("reached", {"2"}, 9)},
          {C::And, op("altitude", {"Above 30", "x"}, 11)},
          {C::AndNot, op("landed", {}, 13)}},
         op("advance", {"1"}, 15)},
        {{{C::And, op("a_b9", {}, 18)}}, op("finish", {}, 20)},
    });
    EXPECT_EQ(*r, expected);

    // The same text with CR LF line ends gives the same script, lines and all.
    std::string crlf;
    // Both branches have to be strings for the conditional to have one type. Lines are counted by
    // LF, so the added CRs must change neither the numbers nor the last argument on a line.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto r2 = parse(crlf);
    ASSERT_TRUE(r2) << r2.error();
    EXPECT_EQ(*r2, expected);
}

// A marker line has ";" as its first byte after leading blanks, and the phrase somewhere after it,
// in either case and with single spaces. So ";x trigger data beginsx" counts, while a doubled
// space or a word before the ";" does not.
TEST(TriggerParser, RecognisesMarkers) {
    struct Case {
        std::string line;
        bool begins;
    } cases[] = {
        {"; trigger data begins", true},
        {"; Trigger Data BEGINS", true},
        {";;; TRIGGER DATA BEGINS HERE", true},
        {"  ; trigger data begins", true},
        {"\t\x0B\x85\xA0;x trigger data beginsx", true},
        {";trigger data begins\r", true},
        {"; Trigger  Data Begins", false},
        {"; trigger data begin", false},
        {"x ; trigger data begins", false},
        {"trigger data begins", false},
        {"", false},
        {"\xA0", false},
    };
    for (const auto& c : cases) {
        // What follows the tested line is the shortest valid ending, so the outcome depends on
        // that line alone. The last line has no line end, which must not matter.
        auto r = parse(c.line + "\n<\n; trigger data ends");
        if (c.begins) {
            ASSERT_TRUE(r) << c.line << ": " << r.error();
            // A block without rules is a valid, empty script, not an error.
            EXPECT_TRUE(r->rules().empty());
        } else {
            ASSERT_FALSE(r) << c.line;
            EXPECT_EQ(r.error(), "missing trigger data begin marker") << c.line;
        }
    }
    // End markers follow the same test, and only after "<".
    struct EndCase {
        std::string line;
        bool ends;
    } ends[] = {
        {"; TRIGGER DATA ENDS", true},
        {"   ;;trigger data ends here", true},
        {"; trigger data  ends", false},
        {"x ; trigger data ends", false},
        {"trigger data ends", false},
    };
    for (const auto& c : ends) {
        auto r = parse("; trigger data begins\n<\n" + c.line);
        if (c.ends) {
            EXPECT_TRUE(r) << c.line << ": " << r.error();
        } else {
            ASSERT_FALSE(r) << c.line;
            // The error names the line of "<", where the search for the end marker began, not the
            // last line of the text.
            EXPECT_EQ(r.error(), "line 2: missing trigger data end marker after <") << c.line;
        }
    }
}

// The name runs to the first comma and is lowered; arguments are trimmed outside but keep inner
// blanks, so "reached, a b " has the one argument "a b". "and_not" and "ANDNOT" are plain names,
// because the connector is spelled ANDN. Bytes such as 0xE9 may stand in an argument, though not
// in a name.
TEST(TriggerParser, ReadsOpcodeLines) {
    struct Case {
        std::string content;
        std::string name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"reached, 1 ; first waypoint", "reached", {"1"}},
        {"REACHED,1", "reached", {"1"}},
        {"reached", "reached", {}},
        {"reached, a b ", "reached", {"a b"}},
        {"Go_2 , X, y ,Z", "go_2", {"X", "y", "Z"}},
        {"and_not", "and_not", {}},
        {"ANDNOT", "andnot", {}},
        {"\xA0reached\x85, \xE9t\xE9\xA0", "reached", {"\xE9t\xE9"}},
        {"x, a\rb", "x", {"a\rb"}},
    };
    for (const auto& c : cases) {
        // The content is the condition (line 3) and the action (line 5).
        auto r = parse(block("IF\n" + c.content + "\nTHEN\n" + c.content));
        ASSERT_TRUE(r) << c.content << ": " << r.error();
        ASSERT_EQ(r->rules().size(), 1u);
        const TriggerRule& rule = r->rules()[0];
        ASSERT_EQ(rule.conditions.size(), 1u);
        EXPECT_EQ(rule.conditions[0].opcode, op(c.name, c.arguments, 3)) << c.content;
        EXPECT_EQ(rule.action, op(c.name, c.arguments, 5)) << c.content;
    }
}

TEST(TriggerParser, ReportsErrors) {
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "missing trigger data begin marker"},
        {"IF\nreached\nTHEN\nadvance\n<\n; trigger data ends\n", "missing trigger data begin marker"},
        {"; trigger data begins\n", "unexpected end of file while looking for IF or <"},
        {"; trigger data begins\nIF\na\nTHEN\nb\n; trigger data ends\n",
         "unexpected end of file while looking for IF or <"},
        {"; trigger data begins\nIF\n\n; c\n", "unexpected end of file while looking for a condition"},
        {"; trigger data begins\nIF\na\nAND", "unexpected end of file while looking for a condition"},
        {"; trigger data begins\nIF\na", "unexpected end of file while looking for THEN or a connector"},
        {"; trigger data begins\nIF\na\nTHEN\n", "unexpected end of file while looking for an action"},
        {"; trigger data begins\n\n<\nIF\n; trigger data begins", "line 3: missing trigger data end marker after <"},
        {"; trigger data begins\nIF x", "line 2: expected IF or <"},
        {"; trigger data begins\n< x", "line 2: expected IF or <"},
        {"; trigger data begins\nTHEN", "line 2: expected IF or <"},
        {"; trigger data begins\nreached, 1", "line 2: expected IF or <"},
        {"; trigger data begins\nIF\na\nTHEN\nb\nc\n", "line 6: expected IF or <"},
        {"; trigger data begins\nIF\nTHEN\nb", "line 3: expected a condition or action opcode"},
        {"; trigger data begins\nIF\nOR\nb", "line 3: expected a condition or action opcode"},
        {"; trigger data begins\nIF\na\nAND\nif", "line 5: expected a condition or action opcode"},
        {"; trigger data begins\nIF\na\nTHEN\nTHEN", "line 5: expected a condition or action opcode"},
        {"; trigger data begins\nIF\na\nb", "line 4: expected THEN, AND, OR, or ANDN"},
        {"; trigger data begins\nIF\na\nAND NOT", "line 4: expected THEN, AND, OR, or ANDN"},
        {"; trigger data begins\nIF\na\nTHEN\nb,", "line 5: empty opcode argument"},
        // Lines before the marker, blank and comment lines all count.
        {"x\n\n; trigger data begins\n\n; IF\n\t\nbad", "line 7: expected IF or <"},
        {"x\r\n\r\n; trigger data begins\r\n\r\n; IF\r\n\t\r\nbad\r\n", "line 7: expected IF or <"},
        // A lone CR does not end a line: "IF" belongs to the marker line.
        {"; trigger data begins\rIF\na\nTHEN\nb", "line 2: expected IF or <"},
    };
    for (const auto& c : cases) {
        auto r = parse(c.text);
        // PrintToString shows line ends and other control characters as escapes, so a failing case
        // stays readable on one line.
        ASSERT_FALSE(r) << ::testing::PrintToString(c.text);
        EXPECT_EQ(r.error(), c.error) << ::testing::PrintToString(c.text);
    }

    // These cases also fix the order of the checks: "landed-2," has both a bad name and an empty
    // argument, and the name is reported. An argument of nothing but blanks, 0xA0 included, is
    // empty after trimming. Keywords stay reserved even with arguments, as "then, 1" shows.
    struct OpcodeCase {
        std::string content;
        std::string error;
    } opcodes[] = {
        {"reached,", "empty opcode argument"},
        {"reached, 1,", "empty opcode argument"},
        {"reached,,1", "empty opcode argument"},
        {"reached, \xA0 , 1", "empty opcode argument"},
        {"landed-2", "expected a condition or action opcode"},
        {"landed-2,", "expected a condition or action opcode"},
        {"re\xE9" "ched", "expected a condition or action opcode"},
        {"re\xA0" "ched", "expected a condition or action opcode"},
        {"re ched, 1", "expected a condition or action opcode"},
        {", 1", "expected a condition or action opcode"},
        {"Andn", "expected a condition or action opcode"},
        {"then, 1", "expected a condition or action opcode"},
    };
    for (const auto& c : opcodes) {
        auto r = parse(block("IF\n" + c.content + "\nTHEN\ngo"));
        ASSERT_FALSE(r) << c.content;
        EXPECT_EQ(r.error(), "line 3: " + c.error) << c.content;
    }
}

// No time is measured here. The inputs are large enough that work growing with the square of their
// size would show as a very long run.
TEST(TriggerParser, HandlesAnyInputInLinearTime) {
    // Noise without a ";" holds no marker; after "<" it is passed over.
    std::string noise(1 << 20, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : noise) {
        // A xorshift step with a fixed seed gives the same noise on each run, so a failure can be
        // repeated. The seed must not be zero, as zero would yield only zeros.
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
        if (c == ';') c = ',';
    }
    auto r = parse(noise);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "missing trigger data begin marker");
    r = parse("; trigger data begins\n<\n" + noise);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "line 2: missing trigger data end marker after <");
    // The line end before the marker is needed: without it the marker would join the last line of
    // the noise, and its ";" might not come first.
    EXPECT_TRUE(parse("; trigger data begins\n<\n" + noise + "\n; trigger data ends"));

    // A line of near-miss markers, megabytes long.
    std::string near = ";";
    while (near.size() < (4u << 20)) near += "trigger data begin trigger  data begins TRIGGER DATA BEGIN";
    // The whole text is one line starting with ";", so the phrase has to be searched for along its
    // full length. Each attempt fails late, on a missing "s" or a doubled space, and where two
    // pieces join, "BEGIN" is followed by "t".
    r = parse(near);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "missing trigger data begin marker");

    // A million blank lines, then a bad one.
    r = parse("; trigger data begins\n" + std::string(1'000'000, '\n') + "bad\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "line 1000002: expected IF or <");

    // Many rules.
    std::string many = "; trigger data begins\n";
    for (int i = 0; i < 100'000; ++i) many += "IF\nreached, 1\nTHEN\nadvance, 1\n";
    auto script = parse(many + "<\n; trigger data ends\n");
    ASSERT_TRUE(script) << script.error();
    ASSERT_EQ(script->rules().size(), 100'000u);
    EXPECT_EQ(script->rules().back().action, op("advance", {"1"}, 400'001));
}

// Rules whose texts all differ, `count` of them, enough to fill many blocks
// of a script's storage: rule i is on lines 2 + 6i to 7 + 6i.
std::string distinct_rules(int count, const std::string& prefix) {
    std::string text = "; trigger data begins\n";
    for (int i = 0; i < count; ++i) {
        const std::string k = std::to_string(i);
        // The capital C lands in a name and the capital B in an argument, so the expected texts
        // differ: "c" lowered, "B" kept.
        text += "IF\n" + prefix + "C" + k + ", a" + k + ", B" + k + "\nOR\nd" + k + "\nTHEN\nact_" + k + ", " + k + "\n";
    }
    return text + "<\n; trigger data ends\n";
}

// A failed ASSERT leaves this function at the first wrong rule but does not end the calling test,
// which goes on with its next step.
void expect_distinct_rules(const TriggerScript& script, int count, const std::string& prefix) {
    ASSERT_EQ(script.rules().size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string k = std::to_string(i);
        const auto line = static_cast<std::uint64_t>(2 + 6 * i);
        const TriggerRule& rule = script.rules()[static_cast<std::size_t>(i)];
        ASSERT_EQ(rule.conditions.size(), 2u) << i;
        ASSERT_EQ(rule.conditions[0].opcode, op(prefix + "c" + k, {"a" + k, "B" + k}, line + 1)) << i;
        ASSERT_EQ(rule.conditions[1].connector, TriggerConnector::Or) << i;
        ASSERT_EQ(rule.conditions[1].opcode, op("d" + k, {}, line + 3)) << i;
        ASSERT_EQ(rule.action, op("act_" + k, {k}, line + 5)) << i;
    }
}

TEST(TriggerScript, KeepsEveryTextAsItGrowsMovesAndIsCopied) {
    constexpr int kRules = 20'000;
    auto parsed = parse(distinct_rules(kRules, "x"));
    ASSERT_TRUE(parsed) << parsed.error();
    expect_distinct_rules(*parsed, kRules, "x");

    // The rules must still read their own texts after the storage has changed hands, so all of
    // them are checked again.
    TriggerScript moved = std::move(*parsed);
    expect_distinct_rules(moved, kRules, "x");

    // A copy has texts of its own: the original goes away and its memory
    // serves another script.
    const TriggerScript copy = moved;
    // The order matters: the original's texts are dropped first, then a script of the same size is
    // parsed. If the copy still referred to the old storage, it could read "y" texts there, and
    // the differing prefix would reveal it.
    moved = TriggerScript();
    const auto other = parse(distinct_rules(kRules, "y"));
    ASSERT_TRUE(other) << other.error();
    expect_distinct_rules(copy, kRules, "x");
    expect_distinct_rules(*other, kRules, "y");

    // A rule built by hand keeps copies of texts that go away.
    TriggerScript built;
    {
        const std::string name = "built";
        const std::string argument = "arg";
        const std::string_view arguments[] = {argument};
        const TriggerCondition condition{TriggerConnector::And, {name, arguments, 4}};
        // The rule is given its one condition as a pointer and a count. The condition, the array
        // and both strings end with this scope, before the checks read the script.
        built.add_rule({{&condition, 1}, {name, {}, 6}});
    }
    ASSERT_EQ(built.rules().size(), 1u);
    ASSERT_EQ(built.rules()[0].conditions.size(), 1u);
    EXPECT_EQ(built.rules()[0].conditions[0].opcode, op("built", {"arg"}, 4));
    EXPECT_EQ(built.rules()[0].action, op("built", {}, 6));
}

// Answers conditions from a table and records what the engine asks and does.
class TableHandler : public TriggerHandler {
public:
    // A name that is not in the table answers false. An entry may also hold an error, which makes
    // that condition fail. std::less<> allows a lookup by the opcode's name without a std::string
    // key.
    std::map<std::string, TextResult<bool>, std::less<>> answers;
    // Maps the name of an action that is to fail to its error message.
    std::map<std::string, std::string, std::less<>> failing_actions;
    std::vector<std::string> asked;
    std::vector<std::string> done;

    TextResult<bool> condition(const TriggerOpcode& o) override {
        // Recorded before the lookup, so conditions that fail or are unknown are listed too, and
        // repeats are kept.
        asked.emplace_back(o.name);
        auto it = answers.find(o.name);
        return it == answers.end() ? false : it->second;
    }
    Status action(const TriggerOpcode& o) override {
        // A failing action returns before anything is recorded, so it is missing from `done` and
        // makes no condition true.
        if (auto it = failing_actions.find(o.name); it != failing_actions.end())
            return std::unexpected(it->second);
        done.emplace_back(o.name);
        answers.insert_or_assign(std::string(o.name), true);  // an action makes the condition of its name true
        return {};
    }
};

TriggerScript script_of(const std::string& body) {
    auto r = parse(block(body));
    // An ASSERT cannot be used in a function that returns a value. On a parse error the test goes
    // on with an empty script, which is why callers check that there are rules before taking the
    // first.
    EXPECT_TRUE(r) << r.error();
    return r ? *r : TriggerScript{};
}

// "a AND b OR c" -> the script of one rule "IF a AND b OR c THEN x", one
// word per line.
TriggerScript rule_of(const std::string& words) {
    std::string body = "IF\n";
    for (char c : words) body += c == ' ' ? '\n' : c;
    auto script = script_of(body + "\nTHEN\nx");
    EXPECT_EQ(script.rules().size(), 1u) << words;
    return script;
}

// OR separates groups joined by AND and ANDN; a false member skips to the next OR, and the first
// true group ends the evaluation. In "b OR a ANDN c OR a", b is false, then a is true but c is
// too, so ANDN fails, and the last a decides. It is asked anew, as answers are not remembered. A
// skipped "fail" raises no error.
TEST(TriggerEvaluation, IsAnOrOfConjunctionsWithShortCircuits) {
    struct Case {
        std::string rule;
        bool value;
        std::vector<std::string> asked;
    } cases[] = {
        {"a AND b OR c", true, {"a", "b", "c"}},
        {"a ANDN b", true, {"a", "b"}},
        {"b AND c", false, {"b"}},
        {"a OR b", true, {"a"}},
        {"b OR c", true, {"b", "c"}},
        {"b ANDN c", false, {"b"}},
        {"a ANDN c", false, {"a", "c"}},
        {"a OR b AND c", true, {"a"}},
        {"b OR c AND a", true, {"b", "c", "a"}},
        {"b OR a ANDN c OR a", true, {"b", "a", "c", "a"}},
        {"b AND fail OR b ANDN fail", false, {"b", "b"}},
        {"a OR fail", true, {"a"}},
    };
    for (const auto& c : cases) {
        // A new handler for each case keeps `asked` free of the names from the case before.
        TableHandler h;
        h.answers = {{"a", true}, {"b", false}, {"c", true}, {"fail", std::unexpected("boom")}};
        const TriggerScript script = rule_of(c.rule);
        ASSERT_FALSE(script.rules().empty());
        auto v = evaluate_conditions(script.rules()[0], h);
        ASSERT_TRUE(v) << c.rule << ": " << v.error();
        EXPECT_EQ(*v, c.value) << c.rule;
        EXPECT_EQ(h.asked, c.asked) << c.rule;
    }
}

TEST(TriggerEvaluation, Failures) {
    TableHandler h;
    h.answers = {{"a", true}, {"fail", std::unexpected("no such waypoint")}};
    // Conditions on lines 3, 5 and 7.
    const TriggerScript script = rule_of("a AND fail OR a");
    ASSERT_FALSE(script.rules().empty());
    auto v = evaluate_conditions(script.rules()[0], h);
    ASSERT_FALSE(v);
    // The handler supplies just the text after the colon; the evaluation puts the line and name of
    // the failing opcode in front.
    EXPECT_EQ(v.error(), "line 5 (fail): no such waypoint");

    // Rules the parser never makes.
    h.asked.clear();
    const TriggerRule empty{{}, {"go", {}, 12}};
    v = evaluate_conditions(empty, h);
    ASSERT_FALSE(v);
    // With no condition to point at, the message takes the line of the action.
    EXPECT_EQ(v.error(), "line 12: rule has no condition");
    const TriggerCondition or_a{TriggerConnector::Or, {"a", {}, 7}};
    const TriggerRule or_first{{&or_a, 1}, {"go", {}, 9}};
    v = evaluate_conditions(or_first, h);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), "line 7: invalid first connector");
    // Both rules are refused before the handler is asked. This check relies on `asked` having been
    // cleared after the first evaluation, which did ask.
    EXPECT_TRUE(h.asked.empty());
}

// Becomes true on the third time it is asked.
class CountingHandler : public TriggerHandler {
public:
    int asks = 0;
    int actions = 0;
    // The count is shared by all opcodes, so "the third time" holds for a condition only in a
    // script with a single one.
    TextResult<bool> condition(const TriggerOpcode&) override { return ++asks >= 3; }
    Status action(const TriggerOpcode&) override {
        ++actions;
        return {};
    }
};

TEST(TriggerEngine, FiresEachRuleOnce) {
    const TriggerScript script = script_of("IF\nready\nTHEN\ngo");
    TriggerEngine engine(script);
    CountingHandler h;
    std::vector<std::uint64_t> counts;
    for (int i = 0; i < 5; ++i) {
        auto n = engine.tick(h);
        ASSERT_TRUE(n) << n.error();
        counts.push_back(*n);
    }
    // The first two ticks ask and get false, and the third fires. The last two skip the fired rule
    // without asking, so the number of asks stays at 3.
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{0, 0, 1, 0, 0}));
    EXPECT_EQ(h.asks, 3);
    EXPECT_EQ(h.actions, 1);
    EXPECT_EQ(engine.fired(), std::vector<bool>{true});
    // The engine refers to the caller's script and does not copy it, so the script must outlive
    // the engine.
    EXPECT_EQ(&engine.script(), &script);
}

TEST(TriggerEngine, ActionsAreSeenByLaterRulesOfTheSameTick) {
    // Each action makes the condition of its own name true.
    const TriggerScript forward = script_of("IF\na\nTHEN\nb\nIF\nb\nTHEN\nc\nIF\nc\nTHEN\nd");
    TableHandler h;
    h.answers = {{"a", true}};
    TriggerEngine engine(forward);
    // One pass in script order is enough: a fires b, which makes the second rule true when its
    // turn comes, and that one does the same for the third.
    EXPECT_EQ(engine.tick(h), 3u);
    EXPECT_EQ(h.done, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(engine.tick(h), 0u);

    const TriggerScript backward = script_of("IF\nc\nTHEN\nd\nIF\nb\nTHEN\nc\nIF\na\nTHEN\nb");
    TableHandler h2;
    h2.answers = {{"a", true}};
    TriggerEngine engine2(backward);
    // Here the rules stand in reverse. The first tick finds c and b false and fires only the last
    // rule; the rule waiting for b has already been passed, so it fires in the next tick, and the
    // rule waiting for c in the third.
    EXPECT_EQ(engine2.tick(h2), 1u);
    EXPECT_EQ(engine2.tick(h2), 1u);
    EXPECT_EQ(engine2.tick(h2), 1u);
    EXPECT_EQ(engine2.tick(h2), 0u);
    EXPECT_EQ(h2.done, (std::vector<std::string>{"b", "c", "d"}));
}

TEST(TriggerEngine, FailuresNameTheLineAndKeepEarlierFlags) {
    // Rules at lines 2-5, 6-9 and 10-13.
    const TriggerScript script = script_of("IF\na\nTHEN\nx\nIF\na\nTHEN\nbad\nIF\na\nTHEN\ny");
    TableHandler h;
    h.answers = {{"a", true}};
    h.failing_actions = {{"bad", "cannot do that"}};
    TriggerEngine engine(script);
    auto n = engine.tick(h);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error(), "line 9 (bad): cannot do that");
    // The first rule keeps its flag although the tick returned an error instead of a count. The
    // failed rule stays unfired, and the third was not reached.
    EXPECT_EQ(engine.fired(), (std::vector<bool>{true, false, false}));

    // A failing condition is returned unchanged by the tick.
    h.failing_actions.clear();
    h.answers = {{"a", std::unexpected("lost")}};
    n = engine.tick(h);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error(), "line 7 (a): lost");
    EXPECT_EQ(engine.fired(), (std::vector<bool>{true, false, false}));

    h.answers = {{"a", true}};
    // The rule that failed is tried again, now with success, and the third follows it. "x" appears
    // once in `done`, so the failed ticks did not make the first rule fire again.
    EXPECT_EQ(engine.tick(h), 2u);
    EXPECT_EQ(h.done, (std::vector<std::string>{"x", "bad", "y"}));
}

}  // namespace
}  // namespace vh
