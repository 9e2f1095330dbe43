/*
 * Checks the settings file from its text to its effect on the running program. parse_settings is
 * fed text directly, load_settings reads the same format from disk, and with_setting and
 * remember_settings write changes back, which the tests confirm by loading again. The rule
 * throughout is that a bad file yields one warning and the defaults, while a missing one yields
 * the defaults without a warning. The last test starts the real program and compares its whole
 * error output.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/settings.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;

// value() throws on an unknown name, so a misspelt key in a test fails it instead of comparing
// against an empty code.
std::uint16_t code_of(std::string_view name) { return key_code(name).value(); }

TEST(Settings, KeyNames) {
    struct Case {
        std::string_view name;
        std::optional<std::uint16_t> code;
    } cases[] = {
        {"A", 4},          {"z", 29},       {"1", 30},           {"0", 39},        {"F1", 58},
        {"f12", 69},       {"Space", 44},   {"enter", 40},       {"Tab", 43},      {"Up", 82},
        {"Keypad0", 98},   {"KEYPAD5", 93}, {"KeypadEnter", 88}, {"LeftAlt", 226}, {"RightShift", 229},
        {"F0", std::nullopt}, {"F13", std::nullopt}, {"F01", std::nullopt}, {"", std::nullopt},
        {"Foo", std::nullopt}, {"Keypad", std::nullopt}, {"AA", std::nullopt},
    };
    // Codes run on within a group: A is 4, so Z is 4 + 25 = 29, and F1 is 58, so F12 is 69. Zero
    // comes after nine in both digit groups, which puts 0 at 39 and Keypad0 at 98, five after
    // Keypad5 at 93. Names match in any case but only as a whole, so F01 and AA are unknown.
    for (const Case& c : cases) EXPECT_EQ(key_code(c.name), c.code) << c.name;
}

TEST(Settings, GoodFiles) {
    // Only the three keys set here differ from the defaults. Comparing the whole key table later
    // also shows that the actions a file leaves out keep their default keys.
    Settings rebound;
    rebound.keys[static_cast<std::size_t>(Action::Forward)] = code_of("Z");
    rebound.keys[static_cast<std::size_t>(Action::Pause)] = code_of("Space");
    rebound.keys[static_cast<std::size_t>(Action::Stats)] = code_of("F5");
    rebound.volume = 40;
    rebound.muted = true;
    rebound.fullscreen = true;
    Settings quiet;
    quiet.volume = 0;
    struct Case {
        const char* what;
        std::string_view text;
        Settings settings;
    } cases[] = {
        {"empty", "", Settings{}},
        {"comments only", "; nothing here\n# nor here\n\n", Settings{}},
        {"every kind of setting",
         "[keys]\nforward = Z\npause=Space\nstats = F5  \n[sound]\nvolume = 40\nmute = yes\n[window]\nfullscreen = true\n",
         rebound},
        {"names in any case", "[KEYS]\nForward = z\nPAUSE = space\nstats = f5\n[Sound]\nVolume = 40\nMute = ON\n"
                              "[Window]\nFullscreen = 1\n",
         rebound},
        {"silent", "[sound]\nvolume = 0\nmute = false\n", quiet},
    };
    // Each field is compared by itself, so a failure names the setting that went wrong as well as
    // the case.
    for (const Case& c : cases) {
        const SettingsRead read = parse_settings(c.text, "settings.ini");
        EXPECT_EQ(read.warning, std::nullopt) << c.what;
        EXPECT_EQ(read.settings.keys, c.settings.keys) << c.what;
        EXPECT_EQ(read.settings.volume, c.settings.volume) << c.what;
        EXPECT_EQ(read.settings.muted, c.settings.muted) << c.what;
        EXPECT_EQ(read.settings.fullscreen, c.settings.fullscreen) << c.what;
    }
}

TEST(Settings, BadFilesWarnOnceAndGiveTheDefaults) {
    struct Case {
        std::string_view text;
        std::string warning;
    } cases[] = {
        {"[keys]\nforward = Z\nbrake = Foo\n", "f.ini:3: unknown key name \"Foo\""},
        {"[keys]\nforward = Z\njump = J\n", "f.ini:3: unknown action \"jump\""},
        {"[sound]\nvolume = 101\n", "f.ini:2: the volume is a whole number from 0 to 100"},
        {"[sound]\nvolume = loud\n", "f.ini:2: the volume is a whole number from 0 to 100"},
        {"[sound]\nvolume = -1\n", "f.ini:2: the volume is a whole number from 0 to 100"},
        {"[sound]\nmute = maybe\n", "f.ini:2: mute is true or false"},
        {"[window]\nfullscreen = \n", "f.ini:2: fullscreen is true or false"},
        {"[window]\nsize = 3\n", "f.ini:2: unknown setting \"size\" in [window]"},
        {"volume = 50\n", "f.ini:1: unknown setting \"volume\" in []"},
        {"[sound]\nvolume 50\n", "f.ini:2: not a setting, a [section] or a comment"},
        {"[sound\nvolume = 50\n", "f.ini:1: not a setting, a [section] or a comment"},
        // The first problem is the one reported.
        {"[keys]\nforward = Foo\nbrake = Bar\n", "f.ini:2: unknown key name \"Foo\""},
    };
    for (const Case& c : cases) {
        const SettingsRead read = parse_settings(c.text, "f.ini");
        EXPECT_EQ(read.warning, c.warning + "; flying with the default settings") << c.text;
        EXPECT_EQ(read.settings.keys, Settings{}.keys) << c.text;
        EXPECT_EQ(read.settings.volume, 100u) << c.text;
    }
}

TEST(Settings, FilesOnDisk) {
    test::TempDir dir;
    // Having no settings file is the normal state of a first run, so it must not warn.
    const SettingsRead missing = load_settings(dir.path() / "absent.ini");
    EXPECT_EQ(missing.warning, std::nullopt);
    EXPECT_EQ(missing.settings.volume, 100u);

    const std::string good = dir.write("good.ini", std::string("[sound]\nvolume = 30\n"));
    EXPECT_EQ(load_settings(good).settings.volume, 30u);

    // A folder where the file should be cannot be read.
    fs::create_directories(dir.path() / "folder.ini");
    const SettingsRead folder = load_settings(dir.path() / "folder.ini");
    ASSERT_TRUE(folder.warning);
    // Only the start and the end of the warning are fixed here; the reason between them is left
    // open.
    EXPECT_TRUE(folder.warning->starts_with((dir.path() / "folder.ini").string() + ": ")) << *folder.warning;
    EXPECT_TRUE(folder.warning->ends_with("; flying with the default settings")) << *folder.warning;
}

TEST(Settings, PathFollowsXdgConfigHomeOrHome) {
    EXPECT_EQ(settings_path("/cfg", "/home/u"), fs::path("/cfg/varnholt3-mvp/settings.ini"));
    EXPECT_EQ(settings_path(nullptr, "/home/u"), fs::path("/home/u/.config/varnholt3-mvp/settings.ini"));
    // A relative first argument is passed over in favour of the home folder, and with neither
    // argument there is no path at all.
    EXPECT_EQ(settings_path("relative", "/home/u"), fs::path("/home/u/.config/varnholt3-mvp/settings.ini"));
    EXPECT_EQ(settings_path(nullptr, nullptr), std::nullopt);
}

TEST(Settings, ASettingIsChangedInPlaceOrAdded) {
    struct Case {
        const char* what;
        std::string_view text, expected;
    } cases[] = {
        {"no file", "", "[sound]\nmute = true\n"},
        {"changed in place", "; mine\n[sound]\nvolume = 30\nMute = no ; old\n[keys]\nforward = Z\n",
         "; mine\n[sound]\nvolume = 30\nmute = true\n[keys]\nforward = Z\n"},
        {"added to its section", "[sound]\nvolume = 30\n\n[keys]\nforward = Z\n",
         "[sound]\nvolume = 30\nmute = true\n\n[keys]\nforward = Z\n"},
        {"section added", "[keys]\nforward = Z\n", "[keys]\nforward = Z\n\n[sound]\nmute = true\n"},
        {"last line without an end", "[keys]\nforward = Z", "[keys]\nforward = Z\n\n[sound]\nmute = true\n"},
    };
    // The match ignores case, and the whole line is replaced, so "Mute = no ; old" loses its
    // trailing comment. A new setting goes after the last setting of its section, before the blank
    // line that parts it from the next one. A new section is set off by a blank line, even where
    // the text had no final line end.
    for (const Case& c : cases) EXPECT_EQ(with_setting(c.text, "sound", "mute", "true"), c.expected) << c.what;
}

TEST(Settings, MuteAndFullscreenAreRememberedThroughARename) {
    test::TempDir dir;
    const fs::path file = dir.path() / "config" / "varnholt3-mvp" / "settings.ini";
    // Neither "config" nor the folder below it exists yet, so this also shows that the missing
    // parents are made.
    ASSERT_TRUE(remember_settings(file, true, false));
    SettingsRead read = load_settings(file);
    EXPECT_EQ(read.warning, std::nullopt);
    EXPECT_TRUE(read.settings.muted);
    EXPECT_FALSE(read.settings.fullscreen);

    // The player's own lines stay.
    std::ofstream(file) << "[keys]\nforward = Z\n[sound]\nmute = true\nvolume = 20\n";
    // Both flags are flipped from the first call. Mute has a line to change while fullscreen needs
    // a new section, so both ways of editing run on one file, and the volume and the key must
    // survive them.
    ASSERT_TRUE(remember_settings(file, false, true));
    read = load_settings(file);
    EXPECT_EQ(read.warning, std::nullopt);
    EXPECT_FALSE(read.settings.muted);
    EXPECT_TRUE(read.settings.fullscreen);
    EXPECT_EQ(read.settings.volume, 20u);
    EXPECT_EQ(read.settings.keys[static_cast<std::size_t>(Action::Forward)], key_code("Z"));
    // Nothing but the settings file is left in its folder.
    std::size_t files = 0;
    // A temporary file left over from the rename would raise this count to 2.
    for (const auto& entry : fs::directory_iterator(file.parent_path())) files += entry.is_regular_file() ? 1u : 0u;
    EXPECT_EQ(files, 1u);

    // A folder that cannot be made is an error, not a crash.
    const std::string blocker = dir.write("blocker", std::string("x"));
    // The parent of the path is a regular file, so no folder can be made there.
    EXPECT_FALSE(remember_settings(fs::path(blocker) / "settings.ini", true, true));
}

// The real program: a settings file that is not right is reported in one
// line before anything else, and the run goes on with the defaults.
TEST(Settings, TheProgramWarnsAboutABadFileAndGoesOn) {
    // The program runs on this data set, so without it the output compared below would say nothing
    // about the settings.
    ASSERT_TRUE(fs::exists(fs::path(VH_DATA_DIR) / "RESOURCE.RES")) << "the demo data set is missing";
    test::TempDir dir;
    fs::create_directories(dir.path() / "varnholt3-mvp");
    // The file's own text is echoed safely: an escape sequence in a key
    // name reaches the terminal as \xhh.
    const struct {
        std::string key, shown;
    } cases[] = {{"Foo", "Foo"}, {"\x1b[2J", "\\x1b[2J"}};
    for (const auto& c : cases) {
        const std::string file = dir.write("varnholt3-mvp/settings.ini", "[keys]\nforward = " + c.key + "\n");
        // XDG_CONFIG_HOME points the program at the file just written, so the settings of whoever
        // runs the test play no part.
        auto r = test::run_process(test::program_path(), {}, VH_DATA_DIR, {"XDG_CONFIG_HOME=" + dir.path().string()},
                                   {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        // Status 1 comes from the window that cannot be opened, a step after the settings were
        // read; reaching it shows that the bad file did not end the run.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, file + ":2: unknown key name \"" + c.shown + "\"; flying with the default settings\n" +
                             "Erro ao abrir a janela: Failed to create window\n");
    }
}

}  // namespace
}  // namespace vh
