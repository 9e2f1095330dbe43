#pragma once

#include <cstdint>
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

// An opcode line as the parser gives it: name, arguments, line number.
inline TriggerOpcode op(std::string name, std::vector<std::string> arguments, std::uint64_t line) {
    return {std::move(name), std::move(arguments), line};
}

}  // namespace vh::test
