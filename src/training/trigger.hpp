#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/arena.hpp"
#include "core/result.hpp"

namespace vh {

// Texts of the rule language hold characters U+0000 to U+00FF: the input is
// read as ISO-8859-1, one byte per character, and a text here holds one byte
// per character (not UTF-8).
//
// An opcode, a condition and a rule view texts and lists that their script
// stores: a script keeps all of them, and the array of its rules, in one
// arena, so that a rule costs no allocation of its own. They stay valid as
// long as the script does, however it grows or moves.

enum class TriggerConnector { And, Or, AndNot };

// One opcode line: "reached, 1".
struct TriggerOpcode {
    std::string_view name;                        // ASCII-lowercased, [a-z0-9_]+, never a keyword
    std::span<const std::string_view> arguments;  // trimmed, case kept, none empty
    std::uint64_t line = 0;                       // 1-based line in the whole input

    // Equal texts and line, wherever they are stored.
    bool operator==(const TriggerOpcode& other) const;
};

struct TriggerCondition {
    TriggerConnector connector = TriggerConnector::And;  // how it joins the conditions before it
    TriggerOpcode opcode;

    bool operator==(const TriggerCondition&) const = default;
};

struct TriggerRule {
    std::span<const TriggerCondition> conditions;
    TriggerOpcode action;

    bool operator==(const TriggerRule& other) const;
};

// The rules of a trigger-data block, in file order, with the texts and
// lists they view. Copying a script copies them all.
class TriggerScript {
public:
    TriggerScript() = default;
    TriggerScript(const TriggerScript& other);
    TriggerScript& operator=(const TriggerScript& other);
    TriggerScript(TriggerScript&&) noexcept = default;
    TriggerScript& operator=(TriggerScript&&) noexcept = default;
    ~TriggerScript() = default;

    std::span<const TriggerRule> rules() const { return rules_.view(); }

    // Appends a rule built by hand, copying its texts and lists, so that
    // what it views may go away afterwards.
    void add_rule(const TriggerRule& rule);

    bool operator==(const TriggerScript& other) const;

private:
    friend TextResult<TriggerScript> parse_trigger_data(std::span<const std::uint8_t> bytes);

    Arena storage_;  // the texts, argument lists, condition lists and rules
    ArenaArray<TriggerRule> rules_;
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
