#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vh {

// Texts of the rule language hold characters U+0000 to U+00FF: the input is
// read as ISO-8859-1, one byte per character, and a std::string here holds
// one byte per character (not UTF-8).

enum class TriggerConnector { And, Or, AndNot };

// One opcode line: "reached, 1".
struct TriggerOpcode {
    std::string name;                    // ASCII-lowercased, [a-z0-9_]+, never a keyword
    std::vector<std::string> arguments;  // trimmed, case kept, none empty
    std::uint64_t line = 0;              // 1-based line in the whole input

    bool operator==(const TriggerOpcode&) const = default;
};

struct TriggerCondition {
    TriggerConnector connector = TriggerConnector::And;  // how it joins the conditions before it
    TriggerOpcode opcode;

    bool operator==(const TriggerCondition&) const = default;
};

struct TriggerRule {
    std::vector<TriggerCondition> conditions;
    TriggerOpcode action;

    bool operator==(const TriggerRule&) const = default;
};

struct TriggerScript {
    std::vector<TriggerRule> rules;

    bool operator==(const TriggerScript&) const = default;
};

// Gives the opcodes their meaning. The engine asks `condition` while
// evaluating rules and calls `action` when a rule fires.
class TriggerHandler {
public:
    virtual ~TriggerHandler() = default;
    virtual TextResult<bool> condition(const TriggerOpcode& opcode) = 0;
    virtual Status action(const TriggerOpcode& opcode) = 0;
};

// Whether a line (one byte per character) opens the trigger-data block: a
// ";" after leading whitespace and "trigger data begins" anywhere, under
// ASCII case folding.
bool is_trigger_begin_marker(std::string_view line);

// Parses the trigger-data block of a mission or route file.
TextResult<TriggerScript> parse_trigger_data(std::span<const std::uint8_t> bytes);

// The value of a rule's conditions: an OR of AND/ANDN groups, left to right,
// with short-circuiting.
TextResult<bool> evaluate_conditions(const TriggerRule& rule, TriggerHandler& handler);

// Runs a script tick by tick; each rule fires at most once in the engine's
// life. The script must outlive the engine.
class TriggerEngine {
public:
    explicit TriggerEngine(const TriggerScript& script);

    // Evaluates every rule not yet fired, in order, running the actions of
    // those that hold. Returns the number of actions run.
    TextResult<std::uint64_t> tick(TriggerHandler& handler);

    const TriggerScript& script() const { return *script_; }
    const std::vector<bool>& fired() const { return fired_; }

private:
    const TriggerScript* script_;
    std::vector<bool> fired_;
};

}  // namespace vh
