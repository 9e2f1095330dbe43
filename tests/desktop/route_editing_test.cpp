// --edit-route: the route file opened before the window and saved through
// the safe writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop/route_editing.hpp"
#include "formats/archive_writer.hpp"
#include "support/flight_archive.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "training/builtin_route.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the carriage returns, so the comparison is byte for byte. A file that cannot
// be opened gives an empty string.
std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RouteEditing, AMissingFileIsANewRouteAndSavingReplacesTheFileKeepingItsMode) {
    test::TempDir dir;
    const WritePolicy policy{.replace = true, .inputs = {}, .replace_hint = {}};
    const auto blank = open_route_draft(dir.file("new.route"), policy);
    ASSERT_TRUE(blank) << blank.error();
    EXPECT_TRUE(blank->points.empty());
    EXPECT_FALSE(fs::exists(dir.file("new.route"))) << "opening writes nothing";

    dir.write("mine.route", std::string(kBuiltInRoute));
    ::chmod(dir.file("mine.route").c_str(), 0600);
    auto draft = open_route_draft(dir.file("mine.route"), policy);
    ASSERT_TRUE(draft) << draft.error();
    // Dropping a point makes the draft differ from the file on disk, so the comparison after
    // saving cannot pass on the old contents.
    draft->points.pop_back();
    DesktopRouteFile file(dir.file("mine.route"), policy);
    ASSERT_TRUE(file.save(draft->text()));
    EXPECT_EQ(text_of(dir.file("mine.route")), draft->text());
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("mine.route").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions. A mode of 0600 is narrower
    // than the usual default for new files, so a replacement made without copying the mode would
    // normally show here.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link at the name is never written through.
    fs::create_symlink("mine.route", dir.file("link.route"));
    // The target exists and could be saved under its own name, so it is the link itself that is
    // refused, and the error names the link.
    DesktopRouteFile link(dir.file("link.route"), policy);
    const Status refused = link.save(draft->text());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), dir.file("link.route") + ": is a symbolic link, never followed or replaced");
}

// The program refuses what it could not save, and a file that is not a
// route, before the window opens; a good one gets as far as the window.
TEST(RouteEditing, TheProgramOpensTheFileBeforeTheWindow) {
    test::TempDir dir;
    ArchiveWriter writer;
    test::FlightArchive{}.add_to(writer);
    dir.write("RESOURCE.RES", writer.bytes());
    dir.write("bad.route", "point, 0, 5\n");
    fs::create_directory(dir.file("folder.route"));
    // Every case exits with status 1, even the good route, so the message tells how far the
    // program got. The folder and the archive are refused with the error for writing, although
    // nothing has been edited yet.
    const struct {
        std::string path;
        std::string err;
    } cases[] = {
        {"bad.route", "bad.route: line 1: point must be more than 12 units from the start\n"},
        {"folder.route", "Erro ao gravar folder.route: is a folder\n"},
        {"RESOURCE.RES", "Erro ao gravar RESOURCE.RES: is a file being read, never written\n"},
        {"new.route", "Erro ao abrir a janela: Failed to create window\n"},
    };
    for (const auto& c : cases) {
        // The settings paths point into the temporary directory, which keeps the run apart from
        // the user's own configuration. The last list names the variables that select a display,
        // because the good route is expected to fail at creating the window.
        const auto r = test::run_process(test::program_path(), {"--edit-route", c.path}, dir.path().string(),
                                         {"XDG_CONFIG_HOME=" + dir.file("config"), "HOME=" + dir.path().string()},
                                         {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(text_of(dir.file("bad.route")), "point, 0, 5\n") << "a file that does not read is not changed";
    // Getting as far as the window must not leave an empty file behind for a new route.
    EXPECT_FALSE(fs::exists(dir.file("new.route")));
}

}  // namespace
}  // namespace vh
