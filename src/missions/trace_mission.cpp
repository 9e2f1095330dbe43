#include "missions/trace_mission.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/safe_text.hpp"
#include "core/utf8.hpp"
#include "formats/archive.hpp"
#include "missions/mission_script.hpp"
#include "training/trigger.hpp"

namespace vh {
namespace {

// A condition given as true: a name and its arguments, texts in the rule
// language's one-byte characters.
using Predicate = std::pair<std::string, std::vector<std::string>>;

// Orders predicates and condition opcodes alike by name, then arguments, so
// each can be looked up with the other without copying texts.
struct ByNameAndArguments {
    using is_transparent = void;
    static std::string_view name(const Predicate& p) { return p.first; }
    static std::string_view name(const TriggerOpcode* o) { return o->name; }
    static const std::vector<std::string>& arguments(const Predicate& p) { return p.second; }
    static std::span<const std::string_view> arguments(const TriggerOpcode* o) { return o->arguments; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        if (name(a) != name(b)) return name(a) < name(b);
        return std::ranges::lexicographical_compare(arguments(a), arguments(b), std::less<std::string_view>{});
    }
};

// The conditions given as true, each stored once.
using SyntheticInputs = std::set<Predicate, ByNameAndArguments>;

// Every distinct condition of a script.
using ConditionSet = std::set<const TriggerOpcode*, ByNameAndArguments>;

// Characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::u32string_view trim(std::u32string_view s) {
    while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
    return s;
}

// The piece as a text of the rule language, or nothing when it holds a
// character beyond U+00FF, which no mission text can hold.
std::optional<std::string> to_rule_text(std::u32string_view s) {
    std::string text;
    text.reserve(s.size());
    for (char32_t c : s) {
        if (c > 0xFF) return std::nullopt;
        text += static_cast<char>(c);
    }
    return text;
}

// Reads a command-line condition text ("Reached, 1", UTF-8) as a predicate,
// or nothing when it can match no condition of any mission.
std::optional<Predicate> read_condition_text(std::string_view typed) {
    std::u32string chars;
    for (std::size_t pos = 0; pos < typed.size();) chars += next_code_point(typed, pos);
    const std::u32string_view all = chars;

    const std::size_t comma = all.find(U',');
    auto name = to_rule_text(trim(all.substr(0, comma)));
    if (!name) return std::nullopt;
    for (char& c : *name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

    Predicate predicate{std::move(*name), {}};
    if (comma == std::u32string_view::npos) return predicate;
    std::u32string_view rest = all.substr(comma + 1);
    while (true) {
        const std::size_t next = rest.find(U',');
        auto argument = to_rule_text(trim(rest.substr(0, next)));
        if (!argument) return std::nullopt;
        predicate.second.push_back(std::move(*argument));
        if (next == std::u32string_view::npos) return predicate;
        rest.remove_prefix(next + 1);
    }
}

ConditionSet conditions_of(const TriggerScript& script) {
    ConditionSet set;
    for (const TriggerRule& rule : script.rules())
        for (const TriggerCondition& c : rule.conditions) set.insert(&c.opcode);
    return set;
}

// Holds exactly the given conditions true and writes, instead of performing
// an action, its line and name to `trace`.
class TraceHandler : public TriggerHandler {
public:
    TraceHandler(const SyntheticInputs& inputs, std::string& trace) : inputs_(inputs), trace_(trace) {}

    TextResult<bool> condition(const TriggerOpcode& opcode) override { return inputs_.contains(&opcode); }

    Status action(const TriggerOpcode& opcode) override {
        trace_ += "  line " + std::to_string(opcode.line) + ": " + std::string(opcode.name) + "\n";
        return {};
    }

private:
    const SyntheticInputs& inputs_;
    std::string& trace_;
};

}  // namespace

Status trace_mission(const std::string& archive_path, const std::string& mission_name,
                     std::span<const std::string> condition_texts, std::ostream& out) {
    ResourceArchive archive = VH_TRY_WITH(ResourceArchive::open(archive_path), error_text);
    const TriggerScript script = VH_TRY(load_mission_script(archive, mission_name));

    SyntheticInputs inputs;
    const ConditionSet conditions = condition_texts.empty() ? ConditionSet{} : conditions_of(script);
    for (const std::string& typed : condition_texts) {
        auto predicate = read_condition_text(typed);
        if (!predicate || !conditions.contains(*predicate))
            return std::unexpected("Condition not found in " + mission_name + ": " + typed);
        inputs.insert(std::move(*predicate));
    }

    // The whole trace is gathered first, so a failing tick prints nothing.
    // The name as typed, shown safely: the trace is read on a terminal.
    std::string trace =
        escape_text(mission_name) + ": synthetic predicate inputs, provisional OR-of-conjunctions evaluation\n";
    TraceHandler handler(inputs, trace);
    TriggerEngine engine(script);
    const std::uint64_t first = VH_TRY(engine.tick(handler));
    trace += "Tick 1: " + std::to_string(first) + " actions\n";
    const std::uint64_t second = VH_TRY(engine.tick(handler));
    trace += "Tick 2 (same inputs): " + std::to_string(second) + " actions\n";
    out << trace;
    return {};
}

}  // namespace vh
