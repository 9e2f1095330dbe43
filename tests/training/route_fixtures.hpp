#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "training/route.hpp"

namespace vh::test {

inline TextResult<TrainingRoute> parse_route(std::string_view text) {
    return parse_training_route({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The route the program flies when it is given none: 28 lines, CR LF.
inline std::string builtin_route() {
    const char* const lines[] = {
        "; Navigation training. Offsets are relative to the starting position.",
        "point, 0, 45", "point, 0, 90", "point, 0, 135", "", "; Trigger Data BEGINS",
        "if", "reached, 1", "then", "advance, 1", "",
        "if", "reached, 2", "then", "advance, 2", "",
        "if", "reached, 3", "then", "advance, 3", "",
        "if", "landed, 4", "then", "finish, 4", "",
        "<", "; Trigger Data ENDS",
    };
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// The usual rule block for n waypoints and, optionally, the landing.
inline std::string route_rules(int n, bool landing) {
    std::string text = "; trigger data begins\n";
    for (int r = 1; r <= n; ++r) {
        const std::string k = std::to_string(r);
        text += "if\nreached, " + k + "\nthen\nadvance, " + k + "\n";
    }
    if (landing) {
        const std::string k = std::to_string(n + 1);
        text += "if\nlanded, " + k + "\nthen\nfinish, " + k + "\n";
    }
    return text + "<\n; trigger data ends\n";
}

// An opcode line as the parser gives it, holding its own texts: name,
// arguments, line number.
struct Op {
    std::string name;
    std::vector<std::string> arguments;
    std::uint64_t line = 0;
};

inline Op op(std::string name, std::vector<std::string> arguments, std::uint64_t line) {
    return {std::move(name), std::move(arguments), line};
}

inline bool operator==(const TriggerOpcode& a, const Op& b) {
    return a.name == b.name && std::ranges::equal(a.arguments, b.arguments) && a.line == b.line;
}

// Shown as the line the parser read, "line 3: reached, 1", when a test fails.
template <class Opcode>
void print_opcode(const Opcode& o, std::ostream* out) {
    *out << "line " << o.line << ": " << o.name;
    for (const auto& a : o.arguments) *out << ", " << a;
}
inline void PrintTo(const Op& o, std::ostream* out) { print_opcode(o, out); }

}  // namespace vh::test

namespace vh {

inline void PrintTo(const TriggerOpcode& o, std::ostream* out) { test::print_opcode(o, out); }

}  // namespace vh

namespace vh::test {

// A rule built by hand: its conditions with their connectors, its action.
struct Rule {
    std::vector<std::pair<TriggerConnector, Op>> conditions;
    Op action;
};

// Appends rules built by hand to `script`, as a script that did not come
// from the parser.
inline void add_rules(TriggerScript& script, const std::vector<Rule>& rules) {
    for (const Rule& rule : rules) {
        // The views below live until add_rule has copied what they show.
        std::vector<std::vector<std::string_view>> arguments;
        const auto view = [&arguments](const Op& o) {
            const auto& a = arguments.emplace_back(o.arguments.begin(), o.arguments.end());
            return TriggerOpcode{o.name, a, o.line};
        };
        std::vector<TriggerCondition> conditions;
        for (const auto& [connector, o] : rule.conditions) conditions.push_back({connector, view(o)});
        script.add_rule({conditions, view(rule.action)});
    }
}

inline TriggerScript script_of_rules(const std::vector<Rule>& rules) {
    TriggerScript script;
    add_rules(script, rules);
    return script;
}

// A copy of the first `count` rules of `script`.
inline TriggerScript first_rules(const TriggerScript& script, std::size_t count) {
    TriggerScript first;
    for (const TriggerRule& rule : script.rules().first(count)) first.add_rule(rule);
    return first;
}

}  // namespace vh::test
