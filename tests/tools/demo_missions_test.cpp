/*
 * Reads every mission entry of the demo archive in one loop and parses it to gather the tallies
 * and name sets that are judged together once the loop ends. A failed open, read or parse ends the
 * test at once, because later steps use its result. The same raw bytes are then searched as text,
 * since the parsed script is only asked for its rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "formats/archive.hpp"
#include "training/trigger.hpp"

namespace vh {
namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    // Only A to Z move, by 32, so 'T' (84) becomes 't' (116) whatever the locale. Taking unsigned
    // char keeps bytes from 0x80 up from turning negative. The length never changes, so offsets
    // found in the copy also hold in the original bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return out;
}

// Every mission of the demo archive is a believable script: it parses, the
// corpus has both categories, uses every connector and many opcode names,
// and the files carry text around their rule blocks as the game's do.
TEST(DemoMissionsTest, EveryMissionParsesAndTheCorpusIsVaried) {
    auto archive = ResourceArchive::open(VH_DEMO_ARCHIVE);
    ASSERT_TRUE(archive) << archive.error().message;
    const auto names = archive->mission_names();
    ASSERT_TRUE(names) << names.error().message;
    EXPECT_GE(names->size(), 24u);

    int campaign = 0, multiplayer = 0, empty_blocks = 0;
    std::set<TriggerConnector> connectors;
    // These own their strings, so the names outlive each mission's script, which is destroyed at
    // the end of its loop pass.
    std::set<std::string> conditions, actions;
    for (const std::string& name : *names) {
        SCOPED_TRACE(name);
        (name.starts_with("mp") ? multiplayer : campaign) += 1;
        const auto bytes = archive->read_entry(name);
        ASSERT_TRUE(bytes) << bytes.error().message;
        const auto script = parse_trigger_data(*bytes);
        ASSERT_TRUE(script) << script.error();
        empty_blocks += script->rules().empty();
        for (const TriggerRule& rule : script->rules()) {
            for (std::size_t i = 0; i < rule.conditions.size(); ++i) {
                // The first condition has nothing before it to be joined to, so its connector is
                // left out and cannot help to reach the three expected below.
                if (i > 0) connectors.insert(rule.conditions[i].connector);
                conditions.emplace(rule.conditions[i].opcode.name);
            }
            actions.emplace(rule.action.name);
        }

        const std::string text = lowered(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        const auto begin = text.find("trigger data begins");
        const auto end = text.find("trigger data ends");
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        EXPECT_NE(text.find("[briefing]"), std::string::npos);
        // The opening bracket matters: "[briefing]" cannot match inside "[debriefing]", so a
        // closing section is never taken for the opening one.
        EXPECT_LT(text.find("[briefing]"), begin) << "text before the block";
        EXPECT_GT(text.find("[debriefing]", end), end) << "text after the block";
    }
    EXPECT_GE(campaign, 12);
    EXPECT_GE(multiplayer, 8);
    EXPECT_GE(empty_blocks, 2);
    EXPECT_LT(empty_blocks, 6);
    EXPECT_EQ(connectors.size(), 3u) << "AND, OR and ANDN all appear";
    EXPECT_GE(conditions.size(), 20u);
    EXPECT_GE(actions.size(), 12u);
}

}  // namespace
}  // namespace vh
