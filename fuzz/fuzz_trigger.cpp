// The trigger-data parser on fuzzed bytes, then a few engine ticks with a
// handler whose answers come from the same bytes. A parsed script must
// print back to a text that parses to the same rules.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/check.hpp"
#include "training/trigger.hpp"

namespace {

using namespace vh;

bool is_parse_error(const std::string& m) {
    static const char* const whole[] = {
        "missing trigger data begin marker",
        "unexpected end of file while looking for IF or <",
        "unexpected end of file while looking for a condition",
        "unexpected end of file while looking for THEN or a connector",
        "unexpected end of file while looking for an action",
    };
    for (const char* w : whole)
        if (m == w) return true;
    static const char* const at_line[] = {
        ": expected IF or <", ": missing trigger data end marker after <", ": expected THEN, AND, OR, or ANDN",
        ": expected a condition or action opcode", ": empty opcode argument",
    };
    if (!m.starts_with("line ")) return false;
    std::size_t i = 5;
    while (i < m.size() && m[i] >= '0' && m[i] <= '9') ++i;
    // No digit followed "line ", so there is no line number.
    if (i == 5) return false;
    for (const char* tail : at_line)
        if (std::string_view(m).substr(i) == tail) return true;
    return false;
}

// The cast matters where char is signed: 0x85 and 0xA0 would be negative there and never match.
bool is_space(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x09 && b <= 0x0D) || b == 0x20 || b == 0x85 || b == 0xA0;
}

// Checks what print relies on to write an opcode that reads back the same, and that its line lies
// within the input.
void check_opcode(const TriggerOpcode& op, std::uint64_t lines) {
    FUZZ_CHECK(!op.name.empty());
    for (char c : op.name) FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    // Lower case is enough here, since the loop above has already ruled out capitals.
    FUZZ_CHECK(op.name != "if" && op.name != "or" && op.name != "and" && op.name != "then" && op.name != "andn");
    for (const std::string_view a : op.arguments) {
        FUZZ_CHECK(!a.empty() && !is_space(a.front()) && !is_space(a.back()));
        // print puts commas between arguments and a newline after the last, so an argument holding
        // either would come back split.
        FUZZ_CHECK(a.find_first_of(",;\n") == std::string_view::npos);
    }
    FUZZ_CHECK(op.line >= 1 && op.line <= lines);
}

void print_opcode(std::string& out, const TriggerOpcode& op) {
    out += op.name;
    for (const std::string_view a : op.arguments) {
        out += ", ";
        out += a;
    }
    out += '\n';
}

// The script as the text a person would write for it.
std::string print(const TriggerScript& script) {
    std::string out = "; trigger data begins\n";
    for (const TriggerRule& rule : script.rules()) {
        out += "IF\n";
        for (std::size_t i = 0; i < rule.conditions.size(); ++i) {
            // The first condition's connector is not written. Nothing is lost, as the fuzz target
            // checks that it is And.
            if (i > 0) {
                const TriggerConnector c = rule.conditions[i].connector;
                out += c == TriggerConnector::And ? "AND\n" : c == TriggerConnector::Or ? "OR\n" : "ANDN\n";
            }
            print_opcode(out, rule.conditions[i].opcode);
        }
        out += "THEN\n";
        print_opcode(out, rule.action);
    }
    out += "<\n; trigger data ends\n";
    return out;
}

// Compares names, arguments, connectors and order, but not line numbers, because print lays the
// script out anew and moves them.
bool same_rules(const TriggerScript& a, const TriggerScript& b) {
    if (a.rules().size() != b.rules().size()) return false;
    auto same_op = [](const TriggerOpcode& x, const TriggerOpcode& y) {
        return x.name == y.name && std::ranges::equal(x.arguments, y.arguments);
    };
    for (std::size_t r = 0; r < a.rules().size(); ++r) {
        const TriggerRule& x = a.rules()[r];
        const TriggerRule& y = b.rules()[r];
        if (x.conditions.size() != y.conditions.size() || !same_op(x.action, y.action)) return false;
        for (std::size_t i = 0; i < x.conditions.size(); ++i)
            if (x.conditions[i].connector != y.conditions[i].connector ||
                !same_op(x.conditions[i].opcode, y.conditions[i].opcode))
                return false;
    }
    return true;
}

// Answers conditions and actions with bits of the input, in turn; now and
// then an answer is a failure.
class InputHandler : public TriggerHandler {
public:
    explicit InputHandler(std::span<const std::uint8_t> bits) : bits_(bits) {}

    TextResult<bool> condition(const TriggerOpcode&) override {
        ++conditions;
        // Of the sixteen values, 15 is a failure, the seven other odd ones are true and the eight
        // even ones false.
        const unsigned b = next(4);
        if (b == 15) return std::unexpected("no answer");
        return (b & 1) != 0;
    }
    Status action(const TriggerOpcode&) override {
        // Counted before the answer is drawn, so a failed action counts as an attempt too.
        ++actions;
        if (next(4) == 15) return std::unexpected("cannot act");
        return {};
    }

    std::uint64_t conditions = 0;
    std::uint64_t actions = 0;

private:
    // Takes bits from the lowest of each byte upwards and puts the first one highest in the
    // result: a first byte of 0x01 gives 1, 0, 0, 0, which is 8. The position wraps at the end of
    // the input, so answers never run out. Empty input gives 0, meaning false conditions and
    // actions that succeed.
    unsigned next(unsigned count) {
        unsigned v = 0;
        for (unsigned i = 0; i < count; ++i, ++at_) {
            if (bits_.empty()) continue;
            const std::size_t bit = at_ % (bits_.size() * 8);
            v = v << 1 | ((bits_[bit / 8] >> (bit % 8)) & 1u);
        }
        return v;
    }
    // Only a view: the input must outlive the handler.
    std::span<const std::uint8_t> bits_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto script = parse_trigger_data(bytes);
    if (!script) {
        FUZZ_CHECK(is_parse_error(script.error()));
        return 0;
    }
    // Counts from one, so "a" has one line and "a\nb" two. This is the upper bound for the
    // opcodes' line numbers.
    std::uint64_t lines = 1;
    for (std::uint8_t b : bytes) lines += b == '\n';
    for (const TriggerRule& rule : script->rules()) {
        FUZZ_CHECK(!rule.conditions.empty() && rule.conditions.front().connector == TriggerConnector::And);
        for (const TriggerCondition& c : rule.conditions) check_opcode(c.opcode, lines);
        check_opcode(rule.action, lines);
    }

    const std::string text = print(*script);
    auto again = parse_trigger_data(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    FUZZ_CHECK(again && same_rules(*script, *again));
    // A copy stores the texts anew and compares equal.
    FUZZ_CHECK(TriggerScript(*script) == *script);

    // One handler and one engine serve all the ticks, so the answers continue through the input
    // and fired flags carry over.
    InputHandler handler(bytes);
    TriggerEngine engine(*script);
    for (int tick = 0; tick < 6; ++tick) {
        // A copy, so that the flags the tick sets can be told from those set earlier.
        const std::vector<bool> before = engine.fired();
        const std::uint64_t actions_before = handler.actions;
        auto fired = engine.tick(handler);
        std::uint64_t newly = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            FUZZ_CHECK(!before[i] || engine.fired()[i]);  // a flag is never cleared
            newly += !before[i] && engine.fired()[i];
        }
        if (!fired) {
            // The handler's own text must end the message, after the engine's prefix with the
            // line.
            FUZZ_CHECK(fired.error().starts_with("line ") &&
                       (fired.error().ends_with("): no answer") || fired.error().ends_with("): cannot act")));
            // A failed tick may have set flags before it stopped, and the failed action itself is
            // counted without having to set one, so attempts may exceed new flags.
            FUZZ_CHECK(handler.actions - actions_before >= newly);
            continue;
        }
        // Without a failure three counts agree: the number returned, the flags newly set and the
        // actions called. A rule that had already fired must not act again.
        FUZZ_CHECK(*fired == newly && handler.actions - actions_before == newly);
    }
    return 0;
}
