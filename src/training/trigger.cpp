#include "training/trigger.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>
#include <string_view>
#include <utility>

#include "training/line_reader.hpp"

namespace vh {
namespace {

// Every byte of the input is one ISO-8859-1 character.
using Text = std::string_view;

// The White_Space characters that one byte can hold.
constexpr std::array<bool, 256> kWhitespace = [] {
    std::array<bool, 256> t{};
    for (std::size_t c = 0x09; c <= 0x0D; ++c) t[c] = true;
    t[0x20] = t[0x85] = t[0xA0] = true;
    return t;
}();

// Characters allowed in an opcode name: ASCII letters, digits and "_".
constexpr std::array<bool, 256> kNameCharacter = [] {
    std::array<bool, 256> t{};
    for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (std::size_t c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (std::size_t c = '0'; c <= '9'; ++c) t[c] = true;
    t['_'] = true;
    return t;
}();

bool is_space(char c) { return kWhitespace[static_cast<unsigned char>(c)]; }

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

Text trim_start(Text s) {
    std::size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    return s.substr(i);
}

Text trim(Text s) {
    s = trim_start(s);
    std::size_t n = s.size();
    while (n > 0 && is_space(s[n - 1])) --n;
    return s.substr(0, n);
}

// `s` equals the lower-case `word` under ASCII case folding.
bool folds_to(Text s, Text word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (fold(s[i]) != word[i]) return false;
    return true;
}

// A marker line starts with ";" after its leading whitespace and holds the
// lower-case `phrase` anywhere, under case folding. The plain search costs
// at most the phrase's length per position, so it stays linear.
bool is_marker(Text line, Text phrase) {
    line = trim_start(line);
    if (line.empty() || line.front() != ';') return false;
    if (line.size() < phrase.size()) return false;
    const std::size_t last = line.size() - phrase.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (fold(line[i]) != phrase[0]) continue;
        std::size_t k = 1;
        while (k < phrase.size() && fold(line[i + k]) == phrase[k]) ++k;
        if (k == phrase.size()) return true;
    }
    return false;
}

constexpr Text kBeginPhrase = "trigger data begins";
constexpr Text kEndPhrase = "trigger data ends";

// The part of a line before its first ";", trimmed.
Text content_of(Text line) {
    if (const void* semicolon = std::memchr(line.data(), ';', line.size()))
        line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(semicolon) - line.data()));
    return trim(line);
}

std::string at_line(std::uint64_t line, Text message) {
    std::string s = "line ";
    s += std::to_string(line);
    s += ": ";
    s += message;
    return s;
}

bool is_keyword(Text name) {
    return name == "if" || name == "or" || name == "and" || name == "then" || name == "andn";
}

// Reads "name, argument, ..." from the content of line `line`.
TextResult<TriggerOpcode> parse_opcode(Text content, std::uint64_t line) {
    const std::size_t comma = content.find(',');
    const Text name_part = trim(content.substr(0, comma));

    TriggerOpcode op;
    op.line = line;
    op.name.resize(name_part.size());
    for (std::size_t i = 0; i < name_part.size(); ++i) {
        if (!kNameCharacter[static_cast<unsigned char>(name_part[i])])
            return std::unexpected(at_line(line, "expected a condition or action opcode"));
        op.name[i] = fold(name_part[i]);
    }
    if (op.name.empty() || is_keyword(op.name))
        return std::unexpected(at_line(line, "expected a condition or action opcode"));

    if (comma == Text::npos) return op;
    Text rest = content.substr(comma + 1);
    op.arguments.reserve(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ',')) + 1);
    while (true) {
        const std::size_t next = rest.find(',');
        const Text argument = trim(rest.substr(0, next));
        if (argument.empty()) return std::unexpected(at_line(line, "empty opcode argument"));
        op.arguments.emplace_back(argument);
        if (next == Text::npos) return op;
        rest.remove_prefix(next + 1);
    }
}

std::string handler_failure(const TriggerOpcode& op, Text message) {
    std::string s = "line ";
    s += std::to_string(op.line);
    s += " (";
    s += op.name;
    s += "): ";
    s += message;
    return s;
}

}  // namespace

bool is_trigger_begin_marker(std::string_view line) { return is_marker(line, kBeginPhrase); }

TextResult<TriggerScript> parse_trigger_data(std::span<const std::uint8_t> bytes) {
    LineReader lines(Text(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    Text line;

    // Everything before the begin marker is ignored.
    while (true) {
        if (!lines.next(line)) return std::unexpected("missing trigger data begin marker");
        if (is_trigger_begin_marker(line)) break;
    }

    enum class Expect { RuleOrEnd, Condition, ConnectorOrThen, Action, EndMarker };
    Expect expect = Expect::RuleOrEnd;
    TriggerScript script;
    // A rule takes at least 11 bytes ("if\na\nthen\nb"), so this never
    // grows: large blocks parse without copying the rules around, and the
    // capacity left unused is address space that is never touched.
    script.rules.reserve(bytes.size() / 12 + 1);
    // The rule being read gathers its conditions here and takes them over,
    // sized exactly, when its action is read.
    std::vector<TriggerCondition> conditions;
    TriggerConnector pending = TriggerConnector::And;
    std::uint64_t skip_line = 0;  // line of the "<"

    while (lines.next(line)) {
        if (expect == Expect::EndMarker) {
            if (is_marker(line, kEndPhrase)) return script;
            continue;
        }
        const Text content = content_of(line);
        if (content.empty()) continue;
        const std::uint64_t n = lines.number();

        switch (expect) {
        case Expect::RuleOrEnd:
            if (folds_to(content, "if")) {
                conditions.clear();
                pending = TriggerConnector::And;
                expect = Expect::Condition;
            } else if (content == "<") {
                skip_line = n;
                expect = Expect::EndMarker;
            } else {
                return std::unexpected(at_line(n, "expected IF or <"));
            }
            break;
        case Expect::Condition: {
            conditions.push_back({pending, VH_TRY(parse_opcode(content, n))});
            expect = Expect::ConnectorOrThen;
            break;
        }
        case Expect::ConnectorOrThen:
            if (folds_to(content, "and")) {
                pending = TriggerConnector::And;
            } else if (folds_to(content, "or")) {
                pending = TriggerConnector::Or;
            } else if (folds_to(content, "andn")) {
                pending = TriggerConnector::AndNot;
            } else if (folds_to(content, "then")) {
                expect = Expect::Action;
                break;
            } else {
                return std::unexpected(at_line(n, "expected THEN, AND, OR, or ANDN"));
            }
            expect = Expect::Condition;
            break;
        case Expect::Action: {
            TriggerOpcode action = VH_TRY(parse_opcode(content, n));
            TriggerRule& rule = script.rules.emplace_back();
            rule.conditions.reserve(conditions.size());
            std::move(conditions.begin(), conditions.end(), std::back_inserter(rule.conditions));
            rule.action = std::move(action);
            expect = Expect::RuleOrEnd;
            break;
        }
        case Expect::EndMarker:
            break;
        }
    }

    switch (expect) {
    case Expect::RuleOrEnd:
        return std::unexpected("unexpected end of file while looking for IF or <");
    case Expect::Condition:
        return std::unexpected("unexpected end of file while looking for a condition");
    case Expect::ConnectorOrThen:
        return std::unexpected("unexpected end of file while looking for THEN or a connector");
    case Expect::Action:
        return std::unexpected("unexpected end of file while looking for an action");
    case Expect::EndMarker:
        break;
    }
    return std::unexpected(at_line(skip_line, "missing trigger data end marker after <"));
}

TextResult<bool> evaluate_conditions(const TriggerRule& rule, TriggerHandler& handler) {
    const auto& conditions = rule.conditions;
    if (conditions.empty()) return std::unexpected(at_line(rule.action.line, "rule has no condition"));
    if (conditions.front().connector != TriggerConnector::And)
        return std::unexpected(at_line(conditions.front().opcode.line, "invalid first connector"));

    bool value = false;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const TriggerCondition& c = conditions[i];
        if (i > 0) {
            // OR closes a group: a true group decides the rule; a false one
            // lets the next group start. AND and ANDN only continue a group
            // that is still true.
            if (c.connector == TriggerConnector::Or) {
                if (value) return true;
            } else if (!value) {
                continue;
            }
        }
        const bool answer =
            VH_TRY_WITH(handler.condition(c.opcode), [&](const std::string& e) { return handler_failure(c.opcode, e); });
        value = c.connector == TriggerConnector::AndNot ? !answer : answer;
    }
    return value;
}

TriggerEngine::TriggerEngine(const TriggerScript& script)
    : script_(&script), fired_(script.rules.size(), false) {}

TextResult<std::uint64_t> TriggerEngine::tick(TriggerHandler& handler) {
    std::uint64_t count = 0;
    const auto& rules = script_->rules;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (fired_[i]) continue;
        const bool holds = VH_TRY(evaluate_conditions(rules[i], handler));
        if (!holds) continue;
        VH_TRY_WITH(handler.action(rules[i].action),
                    [&](const std::string& e) { return handler_failure(rules[i].action, e); });
        fired_[i] = true;
        ++count;
    }
    return count;
}

}  // namespace vh
