/*
 * Runs the built program on the demo archive and compares its whole output with text worked out
 * here from the same archive through the library. One test counts files, rules and names itself
 * and expects the program's report to agree. The other takes the first rule of a mission, feeds
 * its condition to the program as an input, and expects one action on the first tick only.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "formats/archive.hpp"
#include "support/process.hpp"
#include "training/trigger.hpp"

namespace vh {
namespace {

// The folder of the demo archive: the program reads RESOURCE.RES from its
// working directory.
std::string data_folder() {
    // The path must contain a '/': the part before the last one is the folder, so
    // "out/demo/RESOURCE.RES" gives "out/demo".
    const std::string path = VH_DEMO_ARCHIVE;
    return path.substr(0, path.rfind('/'));
}

// The category labels are the map's keys, so they come out in alphabetical order, and the test
// relies on this when it builds the report line by line.
struct Corpus {
    std::map<std::string, std::array<std::uint64_t, 3>> categories;  // files, rules, empty blocks
    std::set<std::string> conditions, actions;
};

Corpus count_corpus() {
    Corpus corpus;
    auto archive = ResourceArchive::open(VH_DEMO_ARCHIVE);
    EXPECT_TRUE(archive);
    const auto names = archive->mission_names().value();
    for (const std::string& name : names) {
        const auto script = parse_trigger_data(archive->read_entry(name).value()).value();
        // A label seen for the first time gets three zero counts from operator[]. The label is
        // printed as it stands in the expected report, so changing it here changes the text that
        // the program must match.
        auto& c = corpus.categories[name.starts_with("mp") ? "multiplayer" : "campaign-named"];
        c[0] += 1;
        c[1] += script.rules().size();
        c[2] += script.rules().empty();
        for (const TriggerRule& rule : script.rules()) {
            for (const TriggerCondition& condition : rule.conditions) corpus.conditions.emplace(condition.opcode.name);
            corpus.actions.emplace(rule.action.name);
        }
    }
    return corpus;
}

TEST(DemoProgramTest, CheckMissionsReportsBothCategories) {
    const Corpus corpus = count_corpus();
    // A missing category would only drop a line from the expected text, so the number of
    // categories is checked on its own.
    ASSERT_EQ(corpus.categories.size(), 2u);
    std::string expected;
    for (const auto& [label, c] : corpus.categories) {
        expected += label + ": " + std::to_string(c[0]) + " files, " + std::to_string(c[1]) + " rules, " +
                    std::to_string(c[2]) + " empty blocks\n";
    }
    expected += "Corpus: " + std::to_string(corpus.conditions.size()) + " condition names, " +
                std::to_string(corpus.actions.size()) + " action names\n";

    // The program runs inside the data folder because no archive path is passed to it.
    const auto run = test::run_process(test::program_path(), {"--check-missions"}, data_folder());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected);
}

// The first mission's opening rule fires on the mission's first tick.
TEST(DemoProgramTest, TraceShowsTheOpeningRuleFiring) {
    auto archive = ResourceArchive::open(VH_DEMO_ARCHIVE);
    ASSERT_TRUE(archive);
    const auto script = parse_trigger_data(archive->read_entry("m01.mis").value()).value();
    ASSERT_FALSE(script.rules().empty());
    const TriggerRule& opening = script.rules().front();
    // One condition with one argument is required, so that the single input passed below is enough
    // to make the whole rule true.
    ASSERT_EQ(opening.conditions.size(), 1u);
    const TriggerOpcode& condition = opening.conditions.front().opcode;
    ASSERT_EQ(condition.arguments.size(), 1u);

    // The input is one command-line argument holding the name and its value, joined by a comma and
    // a space.
    const auto run = test::run_process(test::program_path(),
                                       {"--trace-mission", "m01.mis", std::string(condition.name) + ", " + std::string(condition.arguments[0])},
                                       data_folder());
    EXPECT_EQ(run.status, 0) << run.err;
    // The text is compared whole, so this input must set off no other rule of the mission. The
    // second tick repeats the same inputs and must give no action: a rule that has fired does not
    // fire again while its condition merely stays true.
    EXPECT_EQ(run.out, "m01.mis: synthetic predicate inputs, provisional OR-of-conjunctions evaluation\n"
                       "  line " + std::to_string(opening.action.line) + ": " + std::string(opening.action.name) + "\n"
                       "Tick 1: 1 actions\n"
                       "Tick 2 (same inputs): 0 actions\n");
}

}  // namespace
}  // namespace vh
