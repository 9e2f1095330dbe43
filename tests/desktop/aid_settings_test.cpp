/*
 * Checks how the aids' settings pass between INI text, the Settings structure, the key bindings,
 * the help lines and a file on disk. Reading cases give text to parse_settings and look at both
 * parts of its result, the settings and the list of problems, so a good value that is reported as
 * bad fails as well. Key cases carry the parsed settings on through bound_key and key_names to
 * help_lines. Writing cases change text with remembered_aids, or a file with remember_aids, and
 * read the outcome back through the parser.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/settings.hpp"
#include "desktop/settings_file.hpp"
#include "render/overlay.hpp"
#include "support/temp_dir.hpp"

namespace vh::aid_settings_test {
namespace {

// The numeric value of an Action is its position in Settings::keys.
std::size_t index(Action a) { return static_cast<std::size_t>(a); }

TEST(AidSettings, EachAidIsReadFromItsSectionAndABadValueIsNamed) {
    AidSettings all_on;
    all_on.heading_cue = all_on.map = all_on.confirmations = all_on.ghost = true;
    all_on.map_orientation = MapOrientation::Heading;
    // 5 is the top of the allowed range; the cases below refuse 0 and 6, the values just outside
    // it.
    all_on.map_zoom = 5;
    // yes, on, 1 and true all read as true, and the key Map and the value Heading are matched
    // without regard to case.
    const SettingsRead read = parse_settings(
        "[aids]\nheading_cue = yes\nMap = on\nmap_orientation = Heading\nmap_zoom = 5\nconfirmations = 1\n"
        "ghost = true\n[training]\ncourse = 03-rio.route\n");
    EXPECT_EQ(read.problems, std::vector<SettingsProblem>{});
    EXPECT_EQ(read.settings.aids, all_on);
    EXPECT_EQ(read.settings.course, "03-rio.route");
    EXPECT_TRUE(read.settings.aids.any());
    EXPECT_FALSE(Settings{}.aids.any());

    struct Case {
        std::string_view line;
        std::string_view problem;
    } cases[] = {
        {"map = maybe", "map is true or false"},
        {"ghost = ", "ghost is true or false"},
        {"map_orientation = south", "map_orientation is north or heading"},
        {"map_zoom = 0", "map_zoom is a whole number from 1 to 5"},
        {"map_zoom = 6", "map_zoom is a whole number from 1 to 5"},
        {"compass = on", "unknown setting \"compass\" in [aids]"},
    };
    for (const Case& c : cases) {
        const SettingsRead bad = parse_settings("[aids]\n" + std::string(c.line) + "\nmap = on\n");
        EXPECT_EQ(bad.problems, (std::vector<SettingsProblem>{{2, std::string(c.problem)}})) << c.line;
        EXPECT_TRUE(bad.settings.aids.map) << c.line;
    }
    // A path that climbs out of the folder with ../ is not a bare file name, so it is reported.
    EXPECT_EQ(parse_settings("[training]\ncourse = ../x.route\n").problems,
              (std::vector<SettingsProblem>{{2, "a course is the name of a file in routes/"}}));
}

// Two kinds of clash end differently. When the file gives an aid's usual key to another action,
// the aid gives way and no problem is listed. When the file asks for a key that another action
// holds by default, as ghost = V does, the line is refused and named.
TEST(AidSettings, AnAidsUsualKeyGivesWayToAnotherActionTheFilePutsThere) {
    // A file of before the aids keeps working as it did: view on C and
    // pause on Tab stay, and the aids of those keys have none.
    const SettingsRead read = parse_settings("[keys]\nview = C\npause = Tab\n");
    EXPECT_EQ(read.problems, std::vector<SettingsProblem>{});
    EXPECT_EQ(bound_key(read.settings, Action::View), key_code("C"));
    // Key code 0 means that no key is bound. C went to view and Tab to pause, so confirmations and
    // map size are left without one, while ghost, whose G nobody took, keeps it.
    EXPECT_EQ(bound_key(read.settings, Action::Confirmations), 0u);
    EXPECT_EQ(bound_key(read.settings, Action::MapSize), 0u);
    EXPECT_EQ(bound_key(read.settings, Action::Ghost), key_code("G"));
    const KeyNames names = key_names(read.settings);
    EXPECT_EQ(names.confirmations, "--");
    // An action without a key keeps its place in the help, with -- where the key would be.
    EXPECT_EQ(help_lines(names)[14], "--  CONFIRMACOES    G  FANTASMA DO RECORDE");

    // An aid given a key of its own has it, and its usual key is free.
    const SettingsRead moved = parse_settings("[keys]\nconfirmations = F5\nview = C\n");
    EXPECT_EQ(moved.problems, std::vector<SettingsProblem>{});
    EXPECT_EQ(bound_key(moved.settings, Action::Confirmations), key_code("F5"));

    // An aid put on another action's usual key is refused, as any action is.
    const SettingsRead taken = parse_settings("[keys]\nghost = V\n");
    EXPECT_EQ(taken.problems, (std::vector<SettingsProblem>{{2, "\"ghost\": V is already the key of \"view\""}}));
    // The refused line changes nothing: ghost is still on its usual key.
    EXPECT_EQ(bound_key(taken.settings, Action::Ghost), key_code("G"));

    // The keypad zooms the map unless an action is on its minus or plus.
    EXPECT_TRUE(keypad_zooms(Settings{}));
    const SettingsRead keypad = parse_settings("[keys]\npause = KeypadPlus\n");
    EXPECT_EQ(keypad.problems, std::vector<SettingsProblem>{});
    // One of the two keypad keys is enough to turn the zoom off; minus is not bound here.
    EXPECT_FALSE(keypad_zooms(keypad.settings));

    // No two actions share a key, whatever gave way.
    for (std::size_t a = 0; a < kActionCount; ++a)
        for (std::size_t b = a + 1; b < kActionCount; ++b) {
            // Key 0 is left out because several actions can be without a key at once, as
            // confirmations and map size are here, and comparing them would show a clash that is
            // none. Starting b at a + 1 compares each pair once.
            const std::uint16_t ka = bound_key(read.settings, static_cast<Action>(a));
            if (ka != 0) {
                EXPECT_NE(ka, bound_key(read.settings, static_cast<Action>(b))) << a << " " << b;
            }
        }
    // The file's choice is stored in the settings themselves, not only worked out by bound_key.
    EXPECT_EQ(read.settings.keys[index(Action::View)], key_code("C"));
}

TEST(AidSettings, TheHelpNamesTheAidsKeysBoundNow) {
    const std::vector<std::string> usual = help_lines(key_names(Settings{}));
    EXPECT_EQ(usual[12], "H  RUMO AO PONTO    N  MAPA");
    EXPECT_EQ(usual[13], "TAB  MAPA GRANDE    - =  ZOOM DO MAPA");
    EXPECT_EQ(usual[15], "PGUP / PGDN  ESCOLHER O CURSO (BRIEFING)");
    const SettingsRead read = parse_settings("[keys]\nheading_cue = F6\nmap_zoom_in = KeypadPlus\ncourse_next = End\n");
    ASSERT_EQ(read.problems, std::vector<SettingsProblem>{});
    const std::vector<std::string> help = help_lines(key_names(read.settings));
    // The second column stays in place: F6 is one character longer than H, so the gap before N
    // shrinks from four spaces to three.
    EXPECT_EQ(help[12], "F6  RUMO AO PONTO   N  MAPA");
    // Only the zoom-in half of the pair was rebound, so the minus is still the usual one;
    // KeypadPlus is shown in its short form.
    EXPECT_EQ(help[13], "TAB  MAPA GRANDE    - KP+  ZOOM DO MAPA");
    EXPECT_EQ(help[15], "PGUP / END  ESCOLHER O CURSO (BRIEFING)");
}

TEST(AidSettings, OnlyTheAidsThatChangedAreWrittenEveryOtherByteKept) {
    // CRLF line ends, a comment after a value and an unrelated section are here because each of
    // them must survive the rewrite.
    constexpr std::string_view kText = "; mine\r\n[aids]\r\nmap = yes ; corner\r\nghost = off\r\n\r\n[sound]\r\nmute = no\r\n";
    AidSettings aids;
    aids.map = true;  // as the file says: its line stays
    aids.ghost = true;
    aids.map_zoom = 2;
    // map = yes already means true, so its spelling and comment stay. ghost = off changes in
    // place. map_zoom has no line yet and gets one at the end of [aids], ahead of the blank line,
    // and the course needs a new section at the end of the text. Aids that are at their defaults
    // and have no line are not added, and new lines end in CRLF like the rest.
    const auto changed = remembered_aids(kText, aids, "02-serra.route");
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed,
              "; mine\r\n[aids]\r\nmap = yes ; corner\r\nghost = true\r\nmap_zoom = 2\r\n\r\n[sound]\r\nmute = no\r\n"
              "\r\n[training]\r\ncourse = 02-serra.route\r\n");
    const SettingsRead read = parse_settings(*changed);
    EXPECT_EQ(read.settings.aids, aids);
    EXPECT_EQ(read.settings.course, "02-serra.route");
    EXPECT_FALSE(read.settings.muted);
    // Back to the defaults: the lines stay and say so.
    const auto back = remembered_aids(*changed, AidSettings{}, "");
    ASSERT_TRUE(back);
    // This result is judged by what it parses to, not byte for byte: the lines left behind must
    // read as the defaults without causing a problem.
    EXPECT_EQ(parse_settings(*back).settings.aids, AidSettings{});
    EXPECT_EQ(parse_settings(*back).settings.course, "");
    EXPECT_EQ(parse_settings(*back).problems, std::vector<SettingsProblem>{});
    // Nothing to change is the text itself.
    EXPECT_EQ(remembered_aids(kText, parse_settings(kText).settings.aids, ""), std::string(kText));
    // A file whose shape is in doubt is not touched.
    EXPECT_FALSE(remembered_aids("[aids\nmap = on\n", aids, ""));
}

// The test makes neither the config folder nor the file beforehand, so the write has to succeed
// without them.
TEST(AidSettings, TheSettingsFileRemembersTheAids) {
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "config" / "settings.ini";
    AidSettings aids;
    aids.heading_cue = true;
    aids.map_orientation = MapOrientation::Heading;
    ASSERT_TRUE(remember_aids(file, aids, "01-vale.route"));
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Starting without a file, only the two aids that differ from the defaults are written, then a
    // blank line and the course section, with plain LF line ends.
    EXPECT_EQ(text, "[aids]\nheading_cue = true\nmap_orientation = heading\n\n[training]\ncourse = 01-vale.route\n");
    const SettingsRead read = load_settings(file);
    EXPECT_EQ(read.settings.aids, aids);
    EXPECT_EQ(read.settings.course, "01-vale.route");
}

}  // namespace
}  // namespace vh::aid_settings_test
