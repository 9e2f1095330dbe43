#include "training/trigger.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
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

// Opcode names: ASCII letters, digits and "_", each mapped to itself
// case-folded; every other character maps to 0.
constexpr std::array<char, 256> kNameFold = [] {
    std::array<char, 256> t{};
    for (char c = 'a'; c <= 'z'; ++c) t[static_cast<unsigned char>(c)] = c;
    for (char c = 'A'; c <= 'Z'; ++c) t[static_cast<unsigned char>(c)] = static_cast<char>(c - 'A' + 'a');
    for (char c = '0'; c <= '9'; ++c) t[static_cast<unsigned char>(c)] = c;
    t['_'] = '_';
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

bool is_keyword(Text name) {
    return name == "if" || name == "or" || name == "and" || name == "then" || name == "andn";
}

// Reads "name, argument, ..." from the content of line `line`, storing the
// name and the arguments in `storage`.
TextResult<TriggerOpcode> parse_opcode(Text content, std::uint64_t line, Arena& storage) {
    const std::size_t comma = content.find(',');
    const Text name_part = trim(content.substr(0, comma));
    Text rest = comma == Text::npos ? Text() : content.substr(comma + 1);
    const std::size_t count = comma == Text::npos ? 0 : 1 + static_cast<std::size_t>(std::ranges::count(rest, ','));

    // The name and the arguments are pieces of the content, so its length
    // is room enough for their texts; the rest is handed back.
    Text* arguments = count > 0 ? storage.allocate<Text>(count) : nullptr;
    char* const text = storage.allocate<char>(content.size());
    for (std::size_t i = 0; i < name_part.size(); ++i) {
        text[i] = kNameFold[static_cast<unsigned char>(name_part[i])];
        if (text[i] == 0) return std::unexpected(at_line(line, "expected a condition or action opcode"));
    }
    const Text name(text, name_part.size());
    if (name.empty() || is_keyword(name))
        return std::unexpected(at_line(line, "expected a condition or action opcode"));

    char* out = text + name.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t next = rest.find(',');
        const Text argument = trim(rest.substr(0, next));
        if (argument.empty()) return std::unexpected(at_line(line, "empty opcode argument"));
        std::memcpy(out, argument.data(), argument.size());
        arguments[i] = Text(out, argument.size());
        out += argument.size();
        rest.remove_prefix(next == Text::npos ? rest.size() : next + 1);
    }
    storage.give_back(static_cast<std::size_t>(text + content.size() - out));
    return TriggerOpcode{name, {arguments, count}, line};
}

// A copy of `op` whose texts and list live in `storage`.
TriggerOpcode store_opcode(const TriggerOpcode& op, Arena& storage) {
    std::size_t size = op.name.size();
    for (const Text a : op.arguments) size += a.size();
    Text* const arguments = storage.allocate<Text>(op.arguments.size());
    char* out = storage.allocate<char>(size);
    const auto store = [&out](Text s) {
        if (s.empty()) return Text();  // memcpy takes no null pointer, even for nothing
        std::memcpy(out, s.data(), s.size());
        out += s.size();
        return Text(out - s.size(), s.size());
    };
    const Text name = store(op.name);
    for (std::size_t i = 0; i < op.arguments.size(); ++i) arguments[i] = store(op.arguments[i]);
    return {name, {arguments, op.arguments.size()}, op.line};
}

// A copy of a rule's list of conditions in `storage`; their opcodes are
// copied only as views.
std::span<const TriggerCondition> store_conditions(std::span<const TriggerCondition> conditions, Arena& storage) {
    TriggerCondition* const stored = storage.allocate<TriggerCondition>(conditions.size());
    std::uninitialized_copy(conditions.begin(), conditions.end(), stored);
    return {stored, conditions.size()};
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

bool TriggerOpcode::operator==(const TriggerOpcode& other) const {
    return name == other.name && std::ranges::equal(arguments, other.arguments) && line == other.line;
}

bool TriggerRule::operator==(const TriggerRule& other) const {
    return std::ranges::equal(conditions, other.conditions) && action == other.action;
}

TriggerScript::TriggerScript(const TriggerScript& other) {
    rules_.reserve(other.rules().size(), storage_);
    for (const TriggerRule& rule : other.rules()) add_rule(rule);
}

TriggerScript& TriggerScript::operator=(const TriggerScript& other) {
    if (this != &other) *this = TriggerScript(other);
    return *this;
}

void TriggerScript::add_rule(const TriggerRule& rule) {
    // `rule` may be one of this script's own: nothing it views ever moves.
    TriggerCondition* const conditions = storage_.allocate<TriggerCondition>(rule.conditions.size());
    for (std::size_t i = 0; i < rule.conditions.size(); ++i) {
        const TriggerCondition& c = rule.conditions[i];
        std::construct_at(conditions + i, c.connector, store_opcode(c.opcode, storage_));
    }
    const TriggerOpcode action = store_opcode(rule.action, storage_);
    rules_.push_back({{conditions, rule.conditions.size()}, action}, storage_);
}

bool TriggerScript::operator==(const TriggerScript& other) const { return std::ranges::equal(rules(), other.rules()); }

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
    // The rule being read gathers its conditions here and stores them, in
    // one piece, when its action is read.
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
            conditions.push_back({pending, VH_TRY(parse_opcode(content, n, script.storage_))});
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
            const TriggerOpcode action = VH_TRY(parse_opcode(content, n, script.storage_));
            script.rules_.push_back({store_conditions(conditions, script.storage_), action}, script.storage_);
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
    : script_(&script), fired_(script.rules().size(), false) {}

TextResult<std::uint64_t> TriggerEngine::tick(TriggerHandler& handler) {
    std::uint64_t count = 0;
    const auto rules = script_->rules();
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
