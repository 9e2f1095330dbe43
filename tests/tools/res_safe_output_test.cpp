// varnholt3-res never destroys data: it never writes the archive it reads,
// never replaces a file unasked, never follows a link at its output, and
// says so when standard output cannot be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/numeric.hpp"
#include "formats/archive_writer.hpp"
#include "render/frame.hpp"
#include "res/commands.hpp"
#include "res_support.hpp"
#include "support/flight_archive.hpp"
#include "support/temp_dir.hpp"
#include "training/training_flight.hpp"

namespace vh::test {
namespace {

namespace fs = std::filesystem;

// Has no trigger data, which does not matter here: extract copies the entry's bytes and does not
// parse them.
constexpr const char* kMission = "; a mission\n";
// Follows "already exists" in the error text, hence the leading space.
constexpr const char* kHint = " (add --force to replace it)";

// A flight archive with a mission and an entry named like the archive.
std::vector<std::uint8_t> archive_bytes() {
    // The entry called RESOURCE.RES matters when extract gets no -o: its default output name is
    // then the path of the archive being read.
    ArchiveWriter w;
    w.add("m01.mis", kMission);
    w.add("RESOURCE.RES", "an entry, not the archive");
    FlightArchive{}.add_to(w);
    return w.bytes();
}

// Lists files and folders below dir by relative path. It compares names and not contents, so the
// tests check the contents of important files separately.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(e.path(), dir).string());
    return names;
}

// The refusal must go by the identity of the file and not by its spelling, and --force must not
// lift it. The cases reach the same file by its plain name, a path through another folder, and
// hard links.
TEST(ResSafeOutput, NoCommandWritesTheArchiveItReads) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"extract", "m01.mis", "-o", "RESOURCE.RES"}, "RESOURCE.RES: is a file being read, never written"},
        {{"extract", "m01.mis", "-o", "RESOURCE.RES", "--force"}, "RESOURCE.RES: is a file being read, never written"},
        // The entry's own name is the default output name.
        {{"extract", "RESOURCE.RES", "--force"}, "RESOURCE.RES: is a file being read, never written"},
        {{"png", "C1M3_C.PCX", "-o", "RESOURCE.RES", "--force"}, "RESOURCE.RES: is a file being read, never written"},
        {{"frame", "--size", "32x18", "-o", "RESOURCE.RES", "--force"},
         "RESOURCE.RES: is a file being read, never written"},
        // Another name of the same file, and a hard link to it.
        {{"extract", "./RESOURCE.RES", "m01.mis", "-o", "sub/../RESOURCE.RES", "--force"},
         "sub/../RESOURCE.RES: is a file being read, never written"},
        {{"extract", "m01.mis", "-o", "hard.res", "--force"}, "hard.res: is a file being read, never written"},
        {{"obj", "sub/helicopter.obj", "-o", "sub", "--force"}, "sub/helicopter.obj: is a file being read, never written"},
        // The route being read is an input too.
        {{"frame", "--route", "my.route", "-o", "my.route", "--force"}, "my.route: is a file being read, never written"},
    };
    // Built once, so the same bytes are written for each case and compared with afterwards.
    const std::vector<std::uint8_t> archive = archive_bytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempDir dir;
        dir.write("RESOURCE.RES", archive);
        // The folder must exist for "sub/../RESOURCE.RES" to resolve, and it is the output folder
        // of the obj case.
        fs::create_directory(dir.path() / "sub");
        fs::create_hard_link(dir.path() / "RESOURCE.RES", dir.path() / "hard.res");
        // In the obj case this link is both the archive argument and the path where helicopter.obj
        // would be written.
        fs::create_hard_link(dir.path() / "RESOURCE.RES", dir.path() / "sub/helicopter.obj");
        dir.write("my.route", "point, 0, 45\n");
        // Taken after the setup and before the run, so a temporary or partial output left by a
        // refused command would show as a difference.
        const auto before = names_in(dir.path());
        const auto run = run_res(c.args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.error + "\n");
        // Compared inside EXPECT_TRUE, so a failure does not print the whole archive.
        EXPECT_TRUE(read_file(dir.file("RESOURCE.RES")) == archive);
        EXPECT_EQ(names_in(dir.path()), before);
    }
}

// Each command's output, made to exist before the command runs.
struct Existing {
    // The tests append --force themselves, so that one row serves for both the plain and the
    // forced run.
    std::vector<std::string> args;  // without --force
    std::string file;               // the file that stands in the way
};

// Rows without -o pin the default names: png appends ".png" to the entry's name, and frame uses
// frame.png. obj appears twice because it writes several files, and any one of them being present
// must stop the whole export.
const Existing kExisting[] = {
    {{"extract", "m01.mis"}, "m01.mis"},
    {{"extract", "m01.mis", "-o", "chosen"}, "chosen"},
    {{"png", "C1M3_C.PCX"}, "C1M3_C.PCX.png"},
    {{"frame", "--size", "32x18"}, "frame.png"},
    {{"frame", "--size", "32x18", "-o", "view.png"}, "view.png"},
    {{"obj", "-o", "out"}, "out/texture_01.png"},
    {{"obj", "-o", "out"}, "out/helicopter.obj"},
};

TEST(ResSafeOutput, AnExistingFileIsReplacedOnlyWithForce) {
    for (const Existing& c : kExisting) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempDir dir;
        dir.write("RESOURCE.RES", archive_bytes());
        // For "out/helicopter.obj" this creates "out". For a plain name the parent is the
        // temporary folder itself, and the call changes nothing.
        fs::create_directories((dir.path() / c.file).parent_path());
        dir.write(c.file, "precious");
        const auto before = names_in(dir.path());

        const auto refused = run_res(c.args, dir.path());
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, c.file + ": already exists" + kHint + "\n");
        EXPECT_EQ(read_text(dir.file(c.file)), "precious");
        // Nothing else was written either: obj checks every file first.
        EXPECT_EQ(names_in(dir.path()), before);

        // The table is const and shared between the tests, so the flag goes on a copy.
        std::vector<std::string> forced = c.args;
        forced.push_back("--force");
        const auto replaced = run_res(forced, dir.path());
        EXPECT_EQ(replaced.status, 0) << replaced.err;
        // The command prints the names it wrote, one to a line. obj prints more than one, so the
        // name is searched for and the output is not compared as a whole.
        EXPECT_NE(replaced.out.find(c.file + "\n"), std::string::npos) << replaced.out;
        EXPECT_NE(read_text(dir.file(c.file)), "precious");
    }
}

// A link at the output is refused even with --force: neither what it points
// to nor the link itself is replaced.
TEST(ResSafeOutput, ALinkAtTheOutputIsNeverFollowedNorReplaced) {
    for (const Existing& c : kExisting) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempDir dir;
        dir.write("RESOURCE.RES", archive_bytes());
        dir.write("victim", "precious");
        fs::create_directories((dir.path() / c.file).parent_path());
        // The target is absolute because a relative one would be resolved from the link's own
        // folder, which for the obj rows is "out" and not the folder holding the victim.
        fs::create_symlink(fs::absolute(dir.path() / "victim"), dir.path() / c.file);
        const auto before = names_in(dir.path());

        std::vector<std::string> forced = c.args;
        forced.push_back("--force");
        // Both runs expect the same message. Without --force the link must therefore be noticed
        // before the check for an existing file, or the error would suggest a flag that does not
        // help.
        for (const auto& args : {c.args, forced}) {
            const auto refused = run_res(args, dir.path());
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.out, "");
            EXPECT_EQ(refused.err, c.file + ": is a symbolic link, never followed or replaced\n");
        }
        EXPECT_TRUE(fs::is_symlink(dir.path() / c.file));
        EXPECT_EQ(read_text(dir.file("victim")), "precious");
        EXPECT_EQ(names_in(dir.path()), before);
    }
}

// Both "/" and "?" become "_", so three different entries share the default name a_b. The first
// extract creates the file, and the other two must be refused and leave its content alone.
TEST(ResSafeOutput, DefaultNamesThatCollideNeverReplaceEachOther) {
    TempDir dir;
    ArchiveWriter w;
    w.add("a/b", "first");
    w.add("a?b", "second");
    w.add("a_b", "third");
    ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));
    const auto first = run_res({"extract", "a/b"}, dir.path());
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "a_b\n");
    for (const std::string name : {"a?b", "a_b"}) {
        const auto run = run_res({"extract", name}, dir.path());
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err, std::string("a_b: already exists") + kHint + "\n");
    }
    EXPECT_EQ(read_text(dir.file("a_b")), "first");
    // The whole folder is compared, so a colliding entry may not be saved under some other name
    // either.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"RESOURCE.RES", "a_b"}));
}

TEST(ResSafeOutput, DashWritesToStandardOutput) {
    TempDir dir;
    dir.write("RESOURCE.RES", archive_bytes());
    const auto bytes = run_res({"extract", "m01.mis", "-o", "-"}, dir.path());
    EXPECT_EQ(bytes.status, 0) << bytes.err;
    // The output is exactly the entry's bytes. A printed file name, as the other outputs give,
    // would corrupt data sent to a pipe.
    EXPECT_EQ(bytes.out, kMission);
    // Writes the same picture to a file first, as the reference for the bytes sent to standard
    // output below.
    ASSERT_EQ(run_res({"png", "C1M3_C.PCX", "-o", "layer.png"}, dir.path()).status, 0);
    const auto png = run_res({"png", "C1M3_C.PCX", "-o", "-"}, dir.path());
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.out, read_text(dir.file("layer.png")));
    // Also shows that "-" did not become the name of a file.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"RESOURCE.RES", "layer.png"}));
}

TEST(ResSafeOutput, AFailedWriteOfStandardOutputIsAnError) {
    TempDir dir;
    dir.write("RESOURCE.RES", archive_bytes());
    // Covers help text, a listing, raw entry bytes, and a command whose standard output is just
    // the name of the file it wrote. Even that last one must report the failure.
    const std::vector<std::string> commands[] = {
        {"--help"}, {"list"}, {"frame", "--help"}, {"extract", "m01.mis", "-o", "-"}, {"extract", "m01.mis"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto full = run_process_with_output(res_program(), args, dir.path(), StandardOutput::Full);
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, std::string(res::kOutputFailed) + "\n");
        // The last command may have written its file before its output failed. Without this the
        // next run would stop at "already exists" and never reach the output being tested. For the
        // other commands there is no such file, and remove() simply returns false.
        fs::remove(dir.path() / "m01.mis");
        // A reader that has gone ends the program by SIGPIPE, silently.
        const auto closed = run_process_with_output(res_program(), args, dir.path(), StandardOutput::ClosedPipe);
        // Uses the shell's convention for a process ended by a signal, 128 plus its number. With
        // SIGPIPE as 13 that is 141.
        EXPECT_EQ(closed.status, 128 + SIGPIPE);
        EXPECT_EQ(closed.err, "");
        fs::remove(dir.path() / "m01.mis");
    }
}

TEST(ResFrameWithoutObjective, ATerrainTheBuiltInRouteDoesNotFitIsDrawnWithoutIt) {
    TempDir dir;
    ArchiveWriter w;
    // Sets just the terrain size, at which a point of the built-in route falls outside. The other
    // fields keep their defaults.
    FlightArchive{.terrain_width = 128, .terrain_height = 128}.add_to(w);
    ASSERT_TRUE(w.write_file(dir.file("RESOURCE.RES")));

    const auto run = run_res({"frame", "--size", "320x180", "--altitude", "40", "--pitch", "0.5"}, dir.path());
    // The run succeeds although standard error is not empty. Its exact text is checked once the
    // scene below has told which point is off the terrain.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "frame.png\n");
    // Loads the same archive inside the test. No route is passed, so the built-in one applies, and
    // Allowed lets the load succeed and report the point that does not fit.
    auto scene = load_training_flight(dir.file("RESOURCE.RES"), std::nullopt, UnfittingRoute::Allowed);
    ASSERT_TRUE(scene) << scene.error();
    // An ASSERT, because the value is dereferenced in the expected note.
    ASSERT_TRUE(scene->point_off_terrain);
    EXPECT_EQ(run.err, "note: point " + std::to_string(*scene->point_off_terrain) +
                           " of the built-in route lies off this terrain; the frame shows no objective\n");

    // The frame is the program's own, without the marker and the objective's HUD lines.
    FlightState& flight = scene->flight;
    // Repeats the --altitude option by hand. Altitude counts from the ground, so y must be set
    // with it: over ground at 12 it becomes 52. Changing one without the other would describe a
    // different position.
    flight.altitude = 40;
    flight.y = scene->terrain.sample(flight.x, flight.z).height + flight.altitude;
    // The 0.5 is the --pitch given above. The first value was not given on the command line, so it
    // has to match the command's default for the pixels to agree.
    const CameraOrbit orbit{wrap_angle(-0.2f), 0.5f};
    const std::optional<ChaseRequest> chase{ChaseRequest{scene->aircraft, orbit, 0}};
    // Both buffers need the size given by --size, or the pixel vectors could not be equal.
    Framebuffer without(320, 180), with(320, 180);
    draw_frame_without_objective(without, 1, scene->terrain, flight, scene->training, chase);
    draw_frame(with, 1, scene->terrain, flight, scene->training, chase);
    const Framebuffer saved = read_rgb_png(dir.file("frame.png"));
    EXPECT_TRUE(saved.pixels == without.pixels);
    // Proves that the objective would have been visible from this view. If both drawings were the
    // same, the comparison above could not tell whether it was left out.
    EXPECT_FALSE(saved.pixels == with.pixels);

    // A route the user chose must fit.
    dir.write("far.route", "point, 0, 400\n; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n<\n"
                           "; Trigger Data ENDS\n");
    // The output gets a new name because the first run already left frame.png in this folder. With
    // --route the misfit is an error, where the built-in route gave a note.
    const auto chosen = run_res({"frame", "--route", "far.route", "-o", "other.png"}, dir.path());
    EXPECT_EQ(chosen.status, 1);
    // Points are numbered from 1 in the message, as the route has a single point line.
    EXPECT_EQ(chosen.err, "Ponto 1 fora dos limites do terreno\n");
}

}  // namespace
}  // namespace vh::test
