#include <gtest/gtest.h>

#include "core/safe_text.hpp"
#include "mission_fixture.hpp"

namespace vh::test {
namespace {

using TraceMission = MissionToolTest;

const std::string kHeader = ": synthetic predicate inputs, provisional OR-of-conjunctions evaluation\n";

TEST_F(TraceMission, FiresTheRulesThatHoldOnce) {
    ArchiveWriter w;
    // Actions x, y and z on lines 8, 14 and 20.
    w.add("ABC.MIS", mission("IF\na\nOR\nb\nTHEN\nx\n"
                             "IF\na\nANDN\nb\nTHEN\ny\n"
                             "IF\na\nAND\nb\nTHEN\nz\n"));
    write_archive(w);
    struct Case {
        std::vector<std::string> inputs;
        std::string actions;
        int count;
    } cases[] = {
        {{}, "", 0},
        {{"a"}, "  line 8: x\n  line 14: y\n", 2},
        {{"a", "b"}, "  line 8: x\n  line 20: z\n", 2},
        {{"b", "a"}, "  line 8: x\n  line 20: z\n", 2},
        {{"b"}, "  line 8: x\n", 1},
        {{"a", "A", " a "}, "  line 8: x\n  line 14: y\n", 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--trace-mission", "abc.mis"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        expect_output(args, "abc.mis" + kHeader + c.actions + "Tick 1: " + std::to_string(c.count) +
                                " actions\nTick 2 (same inputs): 0 actions\n");
    }
}

TEST_F(TraceMission, MatchesConditionTextsAsTyped) {
    ArchiveWriter w;
    // Actions on lines 6, 10 and 14; "\xE9" is e-acute, one byte.
    w.add("WP.MIS", mission("IF\nreached, 1\nTHEN\nadvance, 1\n"
                            "IF\nlanded\nTHEN\nfinish\n"
                            "IF\nsay, \xE9t\xE9, Oi\nTHEN\nspeak\n"));
    write_archive(w);
    struct Case {
        std::string typed;
        std::string action;  // empty: the text matches no condition
    } cases[] = {
        {"reached, 1", "  line 6: advance\n"},
        {"Reached, 1", "  line 6: advance\n"},
        {" reached ,1 ", "  line 6: advance\n"},
        {"REACHED,1\t", "  line 6: advance\n"},
        // U+3000, U+00A0, U+2000 and U+2029 are white space too.
        {"\u3000reached\u00A0,\u20001\u2029", "  line 6: advance\n"},
        {"landed", "  line 10: finish\n"},
        {"say, \u00E9t\u00E9 , Oi", "  line 14: speak\n"},
        {"reached, 01", ""},
        {"reached, 1, 2", ""},
        {"reached,", ""},
        {"reached", ""},
        {"landed,", ""},
        {"landed, ", ""},
        {"advance, 1", ""},
        {"finish", ""},
        {"", ""},
        {"re ached, 1", ""},
        {"reached, 1\u200B", ""},                // U+200B is not white space
        {"say, \u00C9T\u00C9, Oi", ""},          // arguments keep their case
        {"say, \xE9t\xE9, Oi", ""},              // one-byte characters are not UTF-8
        {"say, \u0115t\u0115, Oi", ""},          // beyond U+00FF
        {"s\u00C1y, \u00E9t\u00E9, Oi", ""},     // only ASCII letters fold
    };
    for (const auto& c : cases) {
        if (c.action.empty()) {
            // The text as typed, its bytes that are not UTF-8 shown as \xHH.
            expect_failure({"--trace-mission", "WP.mis", c.typed},
                           "Condition not found in WP.mis: " + escape_text(c.typed));
        } else {
            expect_output({"--trace-mission", "WP.mis", c.typed},
                          "WP.mis" + kHeader + c.action + "Tick 1: 1 actions\nTick 2 (same inputs): 0 actions\n");
        }
    }
    // A later text that matches nothing fails the whole trace.
    expect_failure({"--trace-mission", "wp.mis", "landed", "reached, 1", "bogus"},
                   "Condition not found in wp.mis: bogus");
}

TEST_F(TraceMission, FailsBeforePrintingAnything) {
    expect_failure({"--trace-mission", "m.mis"}, "No such file or directory");

    ArchiveWriter w;
    w.add("GOOD.MIS", mission("IF\na\nTHEN\nb\n"));
    w.add("BAD.MIS", mission("IF\na\nTHEN\nb\nc\n"));
    w.add("NONE.MIS", "IF\na\nTHEN\nb\n");
    auto bytes = w.bytes();
    bytes[0] = 'r';
    write_archive(bytes);
    expect_failure({"--trace-mission", "good.mis"}, "expected a RESOURCE2xxx archive");

    write_archive(w);
    expect_failure({"--trace-mission", "nope.mis", "a"}, "nope.mis is missing from the archive");
    expect_failure({"--trace-mission", "n\xFF.mis"}, "n\uFFFD.mis is missing from the archive");
    expect_failure({"--trace-mission", "Bad.Mis", "a"}, "Bad.Mis: line 7: expected IF or <");
    expect_failure({"--trace-mission", "none.mis"}, "none.mis: missing trigger data begin marker");
    expect_failure({"--trace-mission", "GOOD.MIS", "b"}, "Condition not found in GOOD.MIS: b");

    // The mission's data runs one byte past the end of the file.
    ArchiveWriter cut;
    cut.add("a.mis", mission("IF\na\nTHEN\nb\n"));
    bytes = cut.bytes();
    bytes.pop_back();
    write_archive(bytes);
    expect_failure({"--trace-mission", "a.mis"}, "invalid archive entry range");
}

}  // namespace
}  // namespace vh::test
