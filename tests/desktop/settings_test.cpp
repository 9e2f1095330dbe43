#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <thread>

#include "app/settings.hpp"
#include "desktop/settings_file.hpp"
#include "render/hud.hpp"
#include "render/overlay.hpp"
#include "support/process.hpp"
#include "support/random.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;

std::uint16_t code_of(std::string_view name) { return key_code(name).value(); }
std::size_t index(Action a) { return static_cast<std::size_t>(a); }

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Settings, KeyNames) {
    struct Case {
        std::string_view name;
        std::optional<std::uint16_t> code;
    } cases[] = {
        {"A", 4},          {"z", 29},       {"1", 30},           {"0", 39},        {"F1", 58},
        {"f12", 69},       {"Space", 44},   {"enter", 40},       {"Tab", 43},      {"Up", 82},
        {"Keypad0", 98},   {"KEYPAD5", 93}, {"KeypadEnter", 88}, {"LeftAlt", 226}, {"RightShift", 229},
        {"F0", std::nullopt}, {"F13", std::nullopt}, {"F01", std::nullopt}, {"", std::nullopt},
        {"Foo", std::nullopt}, {"Keypad", std::nullopt}, {"AA", std::nullopt}, {"F+1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(key_code(c.name), c.code) << c.name;
}

TEST(Settings, EveryKeyHasANameBackAndALabelOnScreen) {
    // Each code a name gives is named back by a name that gives it, and has
    // a short label in the font's characters.
    std::size_t named = 0;
    for (std::uint16_t code = 0; code < 512; ++code) {
        const std::string_view name = key_setting_name(code);
        const std::string_view label = key_label(code);
        EXPECT_EQ(name.empty(), label.empty()) << code;
        if (name.empty()) continue;
        ++named;
        EXPECT_EQ(key_code(name), code) << name;
        EXPECT_LE(label.size(), 13u) << name;
        for (char c : label) EXPECT_TRUE(c >= ' ' && c < 0x7F && !(c >= 'a' && c <= 'z')) << name;
    }
    EXPECT_EQ(named, 26u + 10u + 12u + 10u + 38u);
    const std::map<std::string_view, std::string_view> labels{
        {"z", "Z"},           {"Space", "ESPACO"},  {"Tab", "TAB"}, {"PageDown", "PGDN"}, {"F5", "F5"},
        {"Keypad8", "KP8"},   {"LeftShift", "SHIFT"}, {"Escape", "ESC"}, {"Up", "SETA ACIMA"}, {"Comma", ","},
    };
    for (const auto& [name, label] : labels) EXPECT_EQ(key_label(code_of(name)), label) << name;
}

void expect_same(const Settings& got, const Settings& expected, const std::string& what) {
    EXPECT_EQ(got.keys, expected.keys) << what;
    EXPECT_EQ(got.volume, expected.volume) << what;
    EXPECT_EQ(got.muted, expected.muted) << what;
    EXPECT_EQ(got.fullscreen, expected.fullscreen) << what;
}

TEST(Settings, GoodFiles) {
    Settings rebound;
    rebound.keys[index(Action::Forward)] = code_of("Z");
    rebound.keys[index(Action::Pause)] = code_of("Tab");
    rebound.keys[index(Action::Stats)] = code_of("F5");
    // Tab is the map's usual key, which gives way to pause: the map's size
    // then has no key.
    rebound.keys[index(Action::MapSize)] = 0;
    rebound.volume = 40;
    rebound.muted = true;
    rebound.fullscreen = true;
    Settings quiet;
    quiet.volume = 0;
    const std::string long_spaces(300, ' ');
    struct Case {
        const char* what;
        std::string text;
        Settings settings;
    } cases[] = {
        {"empty", "", Settings{}},
        {"comments only", "; nothing here\n# nor here\n\n", Settings{}},
        {"every kind of setting",
         "[keys]\nforward = Z\npause=Tab\nstats = F5  \n[sound]\nvolume = 40\nmute = yes\n[window]\nfullscreen = true\n",
         rebound},
        {"names in any case", "[KEYS]\nForward = z\nPAUSE = tab\nstats = f5\n[Sound]\nVolume = 40\nMute = ON\n"
                              "[Window]\nFullscreen = 1\n",
         rebound},
        {"colons, inline comments, CR LF, a byte order mark",
         "\xEF\xBB\xBF[keys]\r\nforward: Z ; azerty\r\npause = Tab\t;x\r\nstats = F5\r\n[sound]\r\nvolume = 40 ; 0 to 100\r\n"
         "mute = yes\r\n[window]\r\nfullscreen = true",
         rebound},
        // A line starting with a space continues the setting above: the
        // continued value is taken as well, so the last one counts.
        {"continuation", "[sound]\nvolume = 5\n  40\nmute = no\n\tyes\n[window]\nfullscreen = true\n[keys]\n"
                         "forward = Z\npause = Tab\nstats = F5\n",
         rebound},
        // Lines far longer than any parser's usual line buffer are read whole.
        {"long lines", "; " + std::string(5000, 'x') + "\n[keys]\n" + long_spaces + "forward = Z" + long_spaces +
                           "; " + std::string(300, 'c') + "\npause = Tab\nstats = F5\n[sound]\nvolume = 40\n"
                           "mute = yes\n[window]\nfullscreen = true\n",
         rebound},
        {"silent", "[sound]\nvolume = 0\nmute = false\n", quiet},
        // Two actions trading keys is no conflict.
        {"swapped keys", "[keys]\npause = Space\nclimb = P\n", [] {
             Settings s;
             s.keys[index(Action::Pause)] = code_of("Space");
             s.keys[index(Action::Climb)] = code_of("P");
             return s;
         }()},
        {"an action on its own arrow", "[keys]\nforward = Up\n", [] {
             Settings s;
             s.keys[index(Action::Forward)] = code_of("Up");
             return s;
         }()},
    };
    for (const Case& c : cases) {
        const SettingsRead read = parse_settings(c.text);
        EXPECT_EQ(read.problems, std::vector<SettingsProblem>{}) << c.what;
        expect_same(read.settings, c.settings, c.what);
    }
}

TEST(Settings, ABadLineIsNamedBySkippedAndTheOthersApply) {
    // Every case ends with the same good lines, which apply whatever came
    // before them.
    const std::string good = "[keys]\nforward = Z\n[sound]\nmute = yes\n";
    Settings applied;
    applied.keys[index(Action::Forward)] = code_of("Z");
    applied.muted = true;
    struct Case {
        std::string text;
        std::vector<SettingsProblem> problems;
    } cases[] = {
        {"[keys]\nbrake = Foo\n", {{2, "unknown key name \"Foo\""}}},
        {"[keys]\njump = J\n", {{2, "unknown action \"jump\""}}},
        {"[sound]\nvolume = 101\n", {{2, "the volume is a whole number from 0 to 100"}}},
        {"[sound]\nvolume = -1\n", {{2, "the volume is a whole number from 0 to 100"}}},
        {"[sound]\nmute = maybe\n", {{2, "mute is true or false"}}},
        {"[window]\nfullscreen = \n", {{2, "fullscreen is true or false"}}},
        {"[window]\nsize = 3\n", {{2, "unknown setting \"size\" in [window]"}}},
        {"volume = 50\n", {{1, "unknown setting \"volume\" in []"}}},
        {"[sound]\nvolume 50\n", {{2, "not a setting, a [section] or a comment"}}},
        {"[sound\n", {{1, "not a setting, a [section] or a comment"}}},
        // Every bad line is reported, each with its own number.
        {"; a\n[keys]\nbrake = Foo\n\nleft = Bar\n[sound]\nvolume = x\n",
         {{3, "unknown key name \"Foo\""}, {5, "unknown key name \"Bar\""}, {7, "the volume is a whole number from 0 to 100"}}},
        // A long line counts as one line: the next has the next number.
        {"; " + std::string(70000 / 2, 'x') + "\n[keys]\nbrake = " + std::string(250, 'Q') + "\n",
         {{3, "unknown key name \"" + std::string(40, 'Q') + "...\""}}},
        // A NUL byte is no part of a settings file; the line is skipped.
        {std::string("[sound]\nvol\0ume = 5\n", 20), {{2, "a NUL byte, which a settings file never holds"}}},
        {std::string("; c\n[window]\n\0\n", 15), {{3, "a NUL byte, which a settings file never holds"}}},
    };
    for (const Case& c : cases) {
        const SettingsRead read = parse_settings(c.text + good);
        EXPECT_EQ(read.problems, c.problems) << c.text.substr(0, 80);
        expect_same(read.settings, applied, c.text.substr(0, 80));
    }
    // A value set by a good line stays when a later line for it is bad.
    EXPECT_EQ(parse_settings("[sound]\nvolume = 30\nvolume = 150\n").settings.volume, 30u);
}

TEST(Settings, WarningLines) {
    EXPECT_EQ(settings_warning("f.ini", {3, "unknown key name \"Foo\""}),
              "f.ini:3: unknown key name \"Foo\"; line skipped");
    EXPECT_EQ(settings_warning("f.ini", {0, "not a regular file"}),
              "f.ini: not a regular file; flying with the default settings");
}

TEST(Settings, TwoActionsOnOneKeyNameBothAndTheLaterLineIsSkipped) {
    struct Case {
        std::string text;
        std::vector<SettingsProblem> problems;
        std::vector<std::pair<Action, std::string_view>> kept;  // rebound keys that stay
    } cases[] = {
        {"[keys]\npause = Space\n", {{2, "\"pause\": Space is already the key of \"climb\""}}, {}},
        {"[keys]\nview = Z\nforward = Z\n", {{3, "\"forward\": Z is already the key of \"view\""}}, {{Action::View, "Z"}}},
        {"[keys]\nbrake = Up\n", {{2, "\"brake\": Up is already a key of \"forward\""}}, {}},
        {"[keys]\npause = Escape\n", {{2, "\"pause\": Escape already ends the program"}}, {}},
        {"[keys]\nview = KeypadEnter\n", {{2, "\"view\": KeypadEnter already works as Enter"}}, {}},
        {"[keys]\nmute = Enter\n", {{2, "\"mute\": Enter already starts the flight"}}, {}},
        // Back on its usual key, forward takes brake's new key: brake's line
        // goes too, and nothing is shared.
        {"[keys]\nbrake = W\nforward = Space\n",
         {{2, "\"brake\": W is already the key of \"forward\""}, {3, "\"forward\": Space is already the key of \"climb\""}},
         {}},
    };
    for (const Case& c : cases) {
        const SettingsRead read = parse_settings(c.text);
        EXPECT_EQ(read.problems, c.problems) << c.text;
        Settings expected;
        for (const auto& [action, key] : c.kept) expected.keys[index(action)] = code_of(key);
        EXPECT_EQ(read.settings.keys, expected.keys) << c.text;
    }

    // Every action on Space: only climb, whose usual key it is, keeps it;
    // each other line is named.
    std::string all = "[keys]\n";
    for (const ActionBinding& b : kActionBindings) all += std::string(b.name) + " = Space\n";
    const SettingsRead read = parse_settings(all);
    std::vector<std::size_t> lines;
    for (const SettingsProblem& p : read.problems) lines.push_back(p.line);
    std::vector<std::size_t> expected_lines;
    for (std::size_t a = 0; a < kActionCount; ++a)
        if (static_cast<Action>(a) != Action::Climb) expected_lines.push_back(a + 2);
    EXPECT_EQ(lines, expected_lines);
    // One press does one thing: no two actions share a key.
    for (std::size_t a = 0; a < kActionCount; ++a)
        for (std::size_t b = a + 1; b < kActionCount; ++b)
            EXPECT_NE(bound_key(read.settings, static_cast<Action>(a)), bound_key(read.settings, static_cast<Action>(b)))
                << a << " " << b;
}

TEST(Settings, TextsNameTheKeysBoundNow) {
    // The usual keys give exactly the fixed texts.
    const KeyTexts usual(key_names(Settings{}));
    EXPECT_TRUE(std::ranges::equal(usual.hud_hints(), kHudHintLines));
    EXPECT_TRUE(std::ranges::equal(usual.pause(), kPauseLines));
    EXPECT_TRUE(std::ranges::equal(usual.help(), kHelpLines));
    EXPECT_EQ(usual.mute_hint(), "M: LIGAR OU DESLIGAR");

    const SettingsRead read = parse_settings(
        "[keys]\npause = Tab\nhelp = F5\nmute = F9\nforward = Z\nleft = Q\nview = C\nrestart = Backspace\n");
    ASSERT_EQ(read.problems, std::vector<SettingsProblem>{});
    const KeyTexts rebound(key_names(read.settings));
    EXPECT_EQ(rebound.pause()[1], "TAB: CONTINUAR O VOO");
    EXPECT_EQ(rebound.help()[0], "AJUDA - CONTROLES                 F5: FECHAR");
    EXPECT_EQ(rebound.help()[1], "Z / SETA ACIMA      ACELERAR");
    EXPECT_EQ(rebound.help()[3], "Q D / SETAS         VIRAR");
    EXPECT_EQ(rebound.help()[8], "BACKSPACE  REINICIAR  TAB  PAUSAR");
    EXPECT_EQ(rebound.mute_hint(), "F9: LIGAR OU DESLIGAR");
    EXPECT_EQ(rebound.hud_hints()[0], "ESPACO SUBIR | SHIFT DESCER | ZQSD VOAR | C CAMERA | BACKSPACE REINICIAR");
}

TEST(Settings, FilesOnDisk) {
    test::TempDir dir;
    const SettingsRead missing = load_settings(dir.path() / "absent.ini");
    EXPECT_EQ(missing.problems, std::vector<SettingsProblem>{});
    EXPECT_EQ(missing.settings.volume, 100u);

    const std::string good = dir.write("good.ini", std::string("[sound]\nvolume = 30\n"));
    EXPECT_EQ(load_settings(good).settings.volume, 30u);

    // A folder where the file should be cannot be read.
    fs::create_directories(dir.path() / "folder.ini");
    EXPECT_EQ(load_settings(dir.path() / "folder.ini").problems,
              (std::vector<SettingsProblem>{{0, "Is a directory"}}));

    // A file too large to be a settings file is not read at all.
    const std::string large = dir.write("large.ini", "[sound]\nvolume = 30\n" + std::string(kMaxSettingsFileSize, ';'));
    const SettingsRead refused = load_settings(large);
    EXPECT_EQ(refused.problems, (std::vector<SettingsProblem>{{0, "larger than 64 KiB"}}));
    EXPECT_EQ(refused.settings.volume, 100u);
}

TEST(Settings, PathFollowsXdgConfigHomeOrHome) {
    EXPECT_EQ(settings_path("/cfg", "/home/u"), fs::path("/cfg/varnholt3-mvp/settings.ini"));
    EXPECT_EQ(settings_path(nullptr, "/home/u"), fs::path("/home/u/.config/varnholt3-mvp/settings.ini"));
    EXPECT_EQ(settings_path("relative", "/home/u"), fs::path("/home/u/.config/varnholt3-mvp/settings.ini"));
    EXPECT_EQ(settings_path(nullptr, nullptr), std::nullopt);
}

TEST(Settings, ASettingsValueIsChangedInPlaceOrALineAdded) {
    struct Case {
        const char* what;
        std::string_view text, expected;
    } cases[] = {
        {"no file", "", "[sound]\nmute = true\n"},
        {"changed in place, spacing and comment kept", "; mine\n[sound]\nvolume = 30\nMute   =  no   ; old\n[keys]\n",
         "; mine\n[sound]\nvolume = 30\nMute   =  true   ; old\n[keys]\n"},
        {"colon form", "[sound]\nmute:off\n", "[sound]\nmute:true\n"},
        {"a value already right", "[sound]\nmute = TRUE ; x\n", "[sound]\nmute = TRUE ; x\n"},
        {"the later of two is the one read", "[sound]\nmute = no\nmute = no\n", "[sound]\nmute = no\nmute = true\n"},
        {"added to its section", "[sound]\nvolume = 30\n\n[keys]\nforward = Z\n",
         "[sound]\nvolume = 30\nmute = true\n\n[keys]\nforward = Z\n"},
        {"added after a continued setting", "[sound]\nvolume = 30\n  40\n; c\n[keys]\n",
         "[sound]\nvolume = 30\n  40\nmute = true\n; c\n[keys]\n"},
        {"added to the last of two sections", "[sound]\nvolume = 3\n[keys]\n[sound]\n",
         "[sound]\nvolume = 3\n[keys]\n[sound]\nmute = true\n"},
        {"section added", "[keys]\nforward = Z\n", "[keys]\nforward = Z\n\n[sound]\nmute = true\n"},
        {"section added after a blank line", "[keys]\n\n", "[keys]\n\n[sound]\nmute = true\n"},
        {"last line without an end", "[keys]\nforward = Z", "[keys]\nforward = Z\n\n[sound]\nmute = true\n"},
        {"last line of the section without an end", "[sound]\nvolume = 3", "[sound]\nvolume = 3\nmute = true\n"},
        {"CR LF kept in a new line", "[sound]\r\nvolume = 3\r\n[keys]\r\n",
         "[sound]\r\nvolume = 3\r\nmute = true\r\n[keys]\r\n"},
        {"CR LF kept in a new section", "[keys]\r\nforward = Z", "[keys]\r\nforward = Z\r\n\r\n[sound]\r\nmute = true\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(with_setting(c.text, "sound", "mute", "true"), c.expected) << c.what;
}

TEST(Settings, AnyFileKeepsEveryOtherByteWhenASettingIsWritten) {
    // Files of random lines of every kind: writing mute (and then
    // fullscreen) changes one line's value or adds lines in one place,
    // the reader sees the new values, and nothing else it reads changes.
    constexpr std::string_view kLines[] = {
        "[sound]", "[window]", "[keys]", "[other]", " [sound] ; x", "mute = yes", "Mute: off ; was on", "mute=1",
        "fullscreen = true", "volume = 30", "forward = Z", "pause = Tab", "  continued", "\tmute = no", "; c",
        "# c", "", "   ", "unknown = 1", "volume = 999", "mute = maybe", "x;y = 2",
    };
    std::mt19937 random(26);
    for (int round = 0; round < 2000; ++round) {
        const std::string_view eol = test::below(random, 2) == 0 ? "\n" : "\r\n";
        std::string text;
        for (std::uint32_t n = test::below(random, 12); n > 0; --n)
            text += std::string(kLines[test::below(random, std::size(kLines))]) + std::string(eol);
        if (test::below(random, 4) == 0 && !text.empty()) text.resize(text.size() - eol.size());
        const bool on = test::below(random, 2) == 0;
        const std::string changed = with_setting(text, "sound", "mute", on ? "true" : "false");
        SCOPED_TRACE(text);

        const SettingsRead before = parse_settings(text), after = parse_settings(changed);
        EXPECT_EQ(after.settings.muted, on);
        EXPECT_EQ(after.settings.keys, before.settings.keys);
        EXPECT_EQ(after.settings.volume, before.settings.volume);
        EXPECT_EQ(after.settings.fullscreen, before.settings.fullscreen);
        // The bytes that differ are one stretch of one line of the old text.
        std::size_t head = 0, tail = 0;
        while (head < text.size() && head < changed.size() && text[head] == changed[head]) ++head;
        while (tail < text.size() - head && tail < changed.size() - head &&
               text[text.size() - 1 - tail] == changed[changed.size() - 1 - tail])
            ++tail;
        EXPECT_EQ(text.substr(head, text.size() - head - tail).find('\n'), std::string::npos);
    }
}

// A file as a player leaves it: a byte order mark, CR LF, comments before,
// inside and after settings, a colon, an unknown action and an unknown
// section with a continued value.
constexpr std::string_view kHandEdited =
    "\xEF\xBB\xBF; my settings\r\n"
    "# azerty\r\n"
    "[keys]\r\n"
    "forward = Z   ; azerty\r\n"
    "left: Q\r\n"
    "jump = J\r\n"
    "\r\n"
    "[sound]\r\n"
    "volume = 40\r\n"
    "  ; about mute\r\n"
    "Mute = yes ; note\r\n"
    "\r\n"
    "[later]\r\n"
    "thing = a\r\n"
    "  continued\r\n";

TEST(SettingsWriteBack, KeepsAHandEditedFileByteForByte) {
    test::TempDir dir;
    const fs::path file = dir.path() / "settings.ini";
    dir.write("settings.ini", std::string(kHandEdited));
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);

    ASSERT_TRUE(remember_settings(file, false, true));
    std::string expected(kHandEdited);
    expected.replace(expected.find("yes ; note"), 3, "false");
    expected += "\r\n[window]\r\nfullscreen = true\r\n";
    EXPECT_EQ(file_text(file), expected);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const SettingsRead read = load_settings(file);
    EXPECT_FALSE(read.settings.muted);
    EXPECT_TRUE(read.settings.fullscreen);
    EXPECT_EQ(read.settings.volume, 40u);
    EXPECT_EQ(read.settings.keys[index(Action::Left)], key_code("Q"));

    // Nothing to change, nothing written: not even the time of the file.
    const auto written = fs::last_write_time(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(remember_settings(file, false, true));
    EXPECT_EQ(fs::last_write_time(file), written);
    // Nothing but the settings file is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(SettingsWriteBack, MadeWhenMissingInFoldersMadeWhenMissing) {
    test::TempDir dir;
    const fs::path file = dir.path() / "config" / "varnholt3-mvp" / "settings.ini";
    ASSERT_TRUE(remember_settings(file, true, false));
    EXPECT_EQ(file_text(file), "[sound]\nmute = true\n");
    ASSERT_TRUE(remember_settings(file, false, true));
    EXPECT_EQ(file_text(file), "[sound]\nmute = false\n\n[window]\nfullscreen = true\n");

    // A folder that cannot be made is an error, not a crash.
    const std::string blocker = dir.write("blocker", std::string("x"));
    EXPECT_FALSE(remember_settings(fs::path(blocker) / "settings.ini", true, true));
}

TEST(SettingsWriteBack, ALinkStaysALinkToTheFileWritten) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "dotfiles");
    fs::create_directories(dir.path() / "config");
    const fs::path real = dir.path() / "dotfiles" / "varnholt.ini";
    dir.write("dotfiles/varnholt.ini", "; kept\n[sound]\nmute = no\n");
    const fs::path link = dir.path() / "config" / "settings.ini";
    fs::create_symlink("../dotfiles/varnholt.ini", link);

    ASSERT_TRUE(remember_settings(link, true, false));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), fs::path("../dotfiles/varnholt.ini"));
    EXPECT_EQ(file_text(real), "; kept\n[sound]\nmute = true\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "dotfiles"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "config"), fs::directory_iterator()), 1);

    // A link to nothing is not made into a file.
    const fs::path dangling = dir.path() / "config" / "dangling.ini";
    fs::create_symlink("../dotfiles/absent.ini", dangling);
    EXPECT_FALSE(remember_settings(dangling, true, false));
    EXPECT_FALSE(fs::exists(dir.path() / "dotfiles" / "absent.ini"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
}

TEST(SettingsWriteBack, NothingIsWrittenWhenTheFileCannotBeReadOrUnderstood) {
    test::TempDir dir;
    const fs::path file = dir.path() / "settings.ini";
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // after the file's name
    } cases[] = {
        {"a NUL byte", std::string("[sound]\nmute = no\n[keys\0]\n", 26),
         ":3: a NUL byte, which a settings file never holds; the file is left as it is"},
        {"a section left open", "[window\nfullscreen = no\n[sound]\nmute = no\n",
         ":1: not a setting, a [section] or a comment; the file is left as it is"},
        {"too large", "[sound]\nmute = no\n" + std::string(kMaxSettingsFileSize, ';'),
         ": larger than 64 KiB; the file is left as it is"},
        // 65,520 bytes: the lines to add would take it past the limit.
        {"growing too large", "[keys]\nforward = Z\n" + std::string(65520 - 19 - 1, ';') + "\n",
         ": would grow past 64 KiB; the file is left as it is"},
    };
    for (const Case& c : cases) {
        dir.write("settings.ini", c.text);
        const Status saved = remember_settings(file, true, true);
        ASSERT_FALSE(saved) << c.what;
        EXPECT_EQ(saved.error(), file.string() + c.error) << c.what;
        EXPECT_EQ(file_text(file), c.text) << c.what;
    }
    // A folder in its place.
    fs::remove(file);
    fs::create_directories(file);
    EXPECT_EQ(remember_settings(file, true, true).error(), file.string() + ": Is a directory; the file is left as it is");

    // Bad lines of another kind are the player's to mend: the file is
    // written, they stay as they are.
    fs::remove(file);
    dir.write("settings.ini", std::string("[keys]\nforward = Foo\n[sound]\nvolume = 500\n"));
    ASSERT_TRUE(remember_settings(file, true, false));
    EXPECT_EQ(file_text(file), "[keys]\nforward = Foo\n[sound]\nvolume = 500\nmute = true\n");

    // A change that shrinks the file is written even at the limit.
    const std::string full = "[sound]\nmute = false\n" + std::string(kMaxSettingsFileSize - 21 - 1, ';') + "\n";
    ASSERT_EQ(full.size(), kMaxSettingsFileSize);
    dir.write("settings.ini", full);
    ASSERT_TRUE(remember_settings(file, true, false));
    EXPECT_EQ(file_text(file).size(), kMaxSettingsFileSize - 1);
}

// Runs `work` in a child process; its exit status, or none when it has not
// ended within `timeout` (the child is then killed). A FIFO that blocks
// the program would block the test, so these tests never wait on one in
// their own process.
std::optional<int> in_child(const std::function<bool()>& work, std::chrono::milliseconds timeout) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(work() ? 0 : 1);
    if (pid < 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

TEST(SettingsWriteBack, AFifoOrALinkToOneIsNeitherReadNorWrittenAndNeverWaitedOn) {
    test::TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir.path() / "link.ini");
    fs::create_symlink(dir.path() / "link.ini", dir.path() / "link-to-link.ini");
    for (const char* name : {"fifo", "link.ini", "link-to-link.ini"}) {
        const fs::path file = dir.path() / name;
        const auto status = in_child(
            [&] {
                const SettingsRead read = load_settings(file);
                const Status saved = remember_settings(file, true, true);
                return read.problems == std::vector<SettingsProblem>{{0, "not a regular file"}} && !saved &&
                       saved.error().ends_with("/fifo: not a regular file; the file is left as it is");
            },
            std::chrono::seconds(20));
        EXPECT_EQ(status, 0) << name << (status ? "" : ": blocked");
        EXPECT_TRUE(fs::is_fifo(fifo)) << name;
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "link.ini")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// The real program: each problem of the settings file is one line, before
// anything else, and the run goes on with the good lines.
TEST(Settings, TheProgramWarnsAboutEachBadLineAndGoesOn) {
    ASSERT_TRUE(fs::exists(fs::path(VH_DATA_DIR) / "RESOURCE.RES")) << "the demo data set is missing";
    test::TempDir dir;
    fs::create_directories(dir.path() / "varnholt3-mvp");
    // The file's own text is echoed safely: an escape sequence in a key
    // name reaches the terminal as \xhh.
    const struct {
        std::string text, warnings;
    } cases[] = {
        {"[keys]\nforward = Foo\n", ":2: unknown key name \"Foo\"; line skipped\n"},
        {"[keys]\nforward = \x1b[2J\n", ":2: unknown key name \"\\x1b[2J\"; line skipped\n"},
        {"[keys]\nforward = Z\npause = Z\n[sound]\nvolume = 150\n",
         ":3: \"pause\": Z is already the key of \"forward\"; line skipped\n"
         "{file}:5: the volume is a whole number from 0 to 100; line skipped\n"},
    };
    for (const auto& c : cases) {
        const std::string file = dir.write("varnholt3-mvp/settings.ini", c.text);
        auto r = test::run_process(test::program_path(), {}, VH_DATA_DIR, {"XDG_CONFIG_HOME=" + dir.path().string()},
                                   {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        std::string warnings = file + c.warnings;
        for (std::size_t at; (at = warnings.find("{file}")) != std::string::npos;) warnings.replace(at, 6, file);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, warnings + "Erro ao abrir a janela: Failed to create window\n");
    }
}

}  // namespace
}  // namespace vh
