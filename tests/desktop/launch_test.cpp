/*
 * Runs the desktop program as a child process and compares its exit status, standard output and
 * standard error with exact text, leaving only the measured drawing time open. The fixture owns a
 * temporary directory that holds the archive and the route files, and each run is given that
 * directory, so a test writes its files first and then passes their relative names as arguments.
 * Successful runs must report every route point as confirmed, while failing runs must print one
 * error line and nothing on standard output. One test calls the route parser directly, and the
 * last one runs the program on the demo data instead of the fixture's archive.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "desktop/launch.hpp"
#include "training/builtin_route.hpp"
#include "training/route.hpp"
#include "support/flight_archive.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

namespace fs = std::filesystem;
using test::run_process;

class LaunchProgram : public ::testing::Test {
protected:
    // Writes RESOURCE.RES from the flight archive, with `change` applied.
    void write_archive(const std::function<void(ArchiveWriter&)>& extra = {}) {
        ArchiveWriter writer;
        // An entry added here hides the flight archive's entry of the same name, so a case can
        // spoil one resource and leave the others intact. The default argument is an empty
        // function, which tests false and is not called.
        if (extra) extra(writer);  // earlier entries win a lookup
        test::FlightArchive{}.add_to(writer);
        dir.write("RESOURCE.RES", writer.bytes());
    }
    test::ProcessResult run(std::vector<std::string> args) {
        return run_process(test::program_path(), args, dir.path().string());
    }
    test::TempDir dir;
};

// True when `text` is one or more digits, a point and two digits: the
// drawing time the smoke test reports, such as "12.34".
bool is_milliseconds(std::string_view text) {
    const auto point = text.find('.');
    // True for an empty view as well, so the test for point > 0 below is what turns down ".34".
    const auto digits = [](std::string_view d) {
        return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The order matters: npos is ruled out before it is used in sums and substr. For "12.34" the
    // point is at 2 and the size is 5, which is 2 + 3, so exactly two characters follow it.
    return point != std::string_view::npos && point > 0 && text.size() == point + 3 && digits(text.substr(0, point)) &&
           digits(text.substr(point + 1));
}

TEST(BuiltInRoute, IsTheTwentyEightLineText) {
    // The size and both counts pin the line endings too: 28 line feeds and 28 carriage returns
    // take 56 of the 305 bytes, so a checkout that converts line endings fails here.
    EXPECT_EQ(kBuiltInRoute.size(), 305u);
    EXPECT_EQ(std::count(kBuiltInRoute.begin(), kBuiltInRoute.end(), '\n'), 28);
    EXPECT_EQ(std::count(kBuiltInRoute.begin(), kBuiltInRoute.end(), '\r'), 28);
    auto route = parse_training_route(
        std::span(reinterpret_cast<const std::uint8_t*>(kBuiltInRoute.data()), kBuiltInRoute.size()));
    ASSERT_TRUE(route);
    // Three points and a landing agree with the four confirmations that the smoke runs without
    // --training expect.
    EXPECT_EQ(route->points, (std::vector<RoutePoint>{{0, 45}, {0, 90}, {0, 135}}));
    EXPECT_TRUE(route->has_landing);
}

TEST_F(LaunchProgram, SmokeTestPassesAtEverySize) {
    write_archive();
    // The options come in different orders, with --smoke first, last and in the middle, and the
    // size printed must follow the size option.
    struct Case {
        std::vector<std::string> args;
        std::string size;
    } cases[] = {
        {{"--smoke"}, "1280x720"},
        {{"--smoke", "--cockpit"}, "1280x720"},
        {{"--1080p", "--smoke", "--demo"}, "1920x1080"},
        {{"--smoke", "--4k"}, "3840x2160"},
    };
    for (const auto& c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string head = "Ponto 1/4 confirmado\nPonto 2/4 confirmado\nPonto 3/4 confirmado\n"
                                 "Ponto 4/4 confirmado\nTreinamento concluido; " + c.size + "; ";
        const std::string tail = " ms/quadro (renderer + HUD, sem janela)\n";
        const std::string_view out = r.out;
        // The size comparison comes first because the lengths are unsigned: with a shorter output
        // the subtraction below would wrap round. Being strict, it also keeps the head and tail
        // from overlapping and leaves at least one character for the time.
        EXPECT_TRUE(out.size() > head.size() + tail.size() && out.starts_with(head) && out.ends_with(tail) &&
                    is_milliseconds(out.substr(head.size(), out.size() - head.size() - tail.size())))
            << r.out;
    }
}

TEST_F(LaunchProgram, RouteFileIsFlownAndItsErrorsNameIt) {
    write_archive();
    // The points lie on both sides of the start, and two points must give a count of 2, so the
    // total comes from the file and not from the built-in route.
    dir.write("two.route",
              "point, 20, 0\npoint, -20, 0\n; trigger data begins\n"
              "if\nreached, 1\nthen\nadvance, 1\nif\nreached, 2\nthen\nadvance, 2\n<\n; trigger data ends\n");
    auto flown = run({"--smoke", "--training", "two.route"});
    EXPECT_EQ(flown.status, 0) << flown.err;
    EXPECT_TRUE(flown.out.starts_with("Ponto 1/2 confirmado\nPonto 2/2 confirmado\nTreinamento concluido; "))
        << flown.out;

    dir.write("bad.route", "point, 0, 5\n");
    // The first point is inside, at z 89.6 + 45 = 134.6, so the message must name point 2.
    dir.write("far.route",
              "point, 0, 45\npoint, 0, 200\n; trigger data begins\n"
              "if\nreached, 1\nthen\nadvance, 1\nif\nreached, 2\nthen\nadvance, 2\n<\n; trigger data ends\n");
    dir.write("edge.route",
              "point, 140.8, 0\n; trigger data begins\nif\nreached, 1\nthen\nadvance, 1\n<\n; trigger data ends\n");
    // Each message repeats the path just as it was given, including the leading "./" of the second
    // case.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--smoke", "--training", "missing.route"}, "missing.route: No such file or directory\n"},
        {{"--smoke", "--training", "./bad.route"}, "./bad.route: line 1: point must be more than 12 units from the start\n"},
        {{"--smoke", "--training", "."}, ".: Is a directory\n"},
        // The terrain is 256 x 256 and the start (115.2, 89.6): z 289.6 lies beyond it.
        {{"--smoke", "--training", "far.route"}, "Ponto 2 fora dos limites do terreno\n"},
        // 115.2 + 140.8 is exactly the width: outside.
        {{"--smoke", "--training", "edge.route"}, "Ponto 1 fora dos limites do terreno\n"},
    };
    for (const auto& c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, 1);
        // Nothing may be confirmed before the failure, even when an earlier point of the route is
        // good, as in far.route.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// A route is a small regular file: anything else is refused at once, before
// a byte of it is read, with its path (a FIFO without a writer would
// otherwise wait forever, and a device or a huge file fill the memory).
TEST_F(LaunchProgram, RouteFilesMustBeSmallRegularFiles) {
    write_archive();
    const std::string route =
        "point, 20, 0\n; trigger data begins\nif\nreached, 1\nthen\nadvance, 1\n<\n; trigger data ends\n";
    // Blank lines after a valid route, up to exactly the limit and one past it.
    dir.write("full.route", route + std::string(kMaxRouteFileSize - route.size(), '\n'));
    // The padding is worked out from the length of the route, so the whole file is one byte over
    // the limit.
    dir.write("over.route", route + std::string(kMaxRouteFileSize + 1 - route.size(), '\n'));
    fs::create_symlink("/dev/zero", dir.path() / "zero.route");
    // The target is relative and is resolved from the link's own directory.
    fs::create_symlink("full.route", dir.path() / "link.route");
    ASSERT_EQ(::mkfifo(dir.file("pipe.route").c_str(), 0600), 0);
    {
        // The inner scope closes the new, empty file before it is resized.
        std::ofstream sparse(dir.file("sparse.route"));
    }
    // The shift is done in uintmax_t because 2 << 30 does not fit in a 32-bit int.
    fs::resize_file(dir.path() / "sparse.route", std::uintmax_t{2} << 30);  // 2 GiB, no data blocks

    struct Case {
        const char* path;
        int status;
        std::string err;
    } cases[] = {
        {"full.route", 0, ""},
        {"link.route", 0, ""},  // a link to a regular file is that file
        {"over.route", 1, "over.route: larger than 1 MiB, too large for a route file\n"},
        {"sparse.route", 1, "sparse.route: larger than 1 MiB, too large for a route file\n"},
        {"zero.route", 1, "zero.route: not a regular file\n"},
        {"pipe.route", 1, "pipe.route: not a regular file\n"},
        {"/dev/null", 1, "/dev/null: not a regular file\n"},
    };
    for (const Case& c : cases) {
        auto r = run({"--smoke", "--training", c.path});
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.err, c.err) << c.path;
        // Checked both ways: an accepted file must really be flown, and a refused one must not
        // confirm a point.
        EXPECT_EQ(r.out.starts_with("Ponto 1/1 confirmado\n"), c.status == 0) << c.path;
    }
}

// The first two cases hold two faults at once, and the message shows which is met first: terrain,
// then route, then helicopter. The third repeats the spoiled helicopter part without the missing
// route, which proves that this fault is reported once nothing precedes it.
TEST_F(LaunchProgram, LoadingFailuresComeInOrder) {
    struct Case {
        const char* what;
        std::function<void(ArchiveWriter&)> change;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"terrain before the route", [](ArchiveWriter& w) { w.add("C1M3_D.PCX", "not an image"); },
         {"--smoke", "--training", "missing.route"}, "RESOURCE.RES: expected an LZP1 image\n"},
        {"route before the helicopter", [](ArchiveWriter& w) { w.add("VRAH_GUN.3DO", "bad"); },
         {"--smoke", "--training", "missing.route"}, "missing.route: No such file or directory\n"},
        {"helicopter part", [](ArchiveWriter& w) { w.add("VRAH_GUN.3DO", "bad"); }, {"--smoke"},
         "Aircraft: VRAH_GUN.3DO: expected a 3DO1 model\n"},
    };
    for (const auto& c : cases) {
        // The archive is written anew for each case, so the fault of one does not carry over to
        // the next.
        write_archive(c.change);
        auto r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

}  // namespace
}  // namespace vh

namespace vh {
namespace {

// Only the start of the output is compared here, up to the picture size; the format of the drawing
// time is left to the fixture's smoke test.
TEST(DemoData, SelfTestPassesOnIt) {
    auto r = test::run_process(test::program_path(), {"--smoke"}, VH_DATA_DIR);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("Ponto 1/4 confirmado\nPonto 2/4 confirmado\nPonto 3/4 confirmado\n"
                                  "Ponto 4/4 confirmado\nTreinamento concluido; 1280x720; "))
        << r.out;
}

}  // namespace
}  // namespace vh
