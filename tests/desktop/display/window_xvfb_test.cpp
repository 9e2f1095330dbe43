// The real program in a real window on a virtual display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "desktop/picture_scaler.hpp"
#include "desktop/sdl_window.hpp"
#include "flight/flight.hpp"
#include "render/overlay.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "training/flight_record.hpp"

// The window tests open SDL in this process. The session bus library SDL
// loads keeps a buffer until the process ends; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace vh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<std::string> find_tool(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return std::nullopt;
}

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
};

// Reads an X window dump of 32 bits per pixel (what xwd writes for a
// 24-bit display).
std::optional<Picture> read_xwd(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    if (bytes.size() < 100) return std::nullopt;
    const std::uint32_t header_size = be32(0), width = be32(16), height = be32(20), byte_order = be32(28),
                        bits_per_pixel = be32(44), bytes_per_line = be32(48), red_mask = be32(56),
                        green_mask = be32(60), blue_mask = be32(64), colours = be32(76);
    const std::size_t data = header_size + std::size_t{colours} * 12;
    if (bits_per_pixel != 32 || data + std::size_t{bytes_per_line} * height > bytes.size()) return std::nullopt;
    auto channel = [](std::uint32_t v, std::uint32_t mask) {
        if (mask == 0) return 0u;
        return (v & mask) >> std::countr_zero(mask);
    };
    Picture p{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = data + std::size_t{y} * bytes_per_line + std::size_t{x} * 4;
            std::uint32_t v = 0;
            for (unsigned i = 0; i < 4; ++i) {
                const std::uint32_t b = static_cast<unsigned char>(bytes[at + i]);
                v |= byte_order == 0 ? b << (8 * i) : b << (8 * (3 - i));
            }
            p.pixels.push_back(channel(v, red_mask) << 16 | channel(v, green_mask) << 8 | channel(v, blue_mask));
        }
    }
    return p;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An X server of its own on a display number the server picks itself, so
// that tests running side by side, here or in other builds, never share one.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& xvfb, const test::TempDir& dir) {
        // With -displayfd 1 the server writes its display number to its
        // standard output once it accepts connections.
        server_.emplace(xvfb, std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1600x900x24", "-nolisten", "tcp"},
                        dir.path().string(), dir.file("xvfb.out"), dir.file("xvfb.err"));
        for (int i = 0; i < 1000 && !server_->wait_for(0); ++i) {
            const std::string number = file_text(dir.file("xvfb.out"));
            if (number.ends_with('\n')) {
                name_ = ":" + number.substr(0, number.size() - 1);
                if (answers(dir)) return;
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        name_.clear();
        server_.reset();
    }
    const std::string& name() const { return name_; }

private:
    // On a loaded machine a client may be turned away just after the server
    // said it was ready: wait until one is served before a test relies on it.
    bool answers(const test::TempDir& dir) {
        const auto xdotool = find_tool("xdotool");
        if (!xdotool) return true;
        for (int i = 0; i < 100 && !server_->wait_for(0); ++i) {
            if (test::run_process(*xdotool, {"getdisplaygeometry"}, dir.path().string(), {"DISPLAY=" + name_}).status == 0)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::string name_;
    std::optional<test::BackgroundProcess> server_;
};

// The id of the program's window once it shows on the display `env` names,
// or empty when the program ends or no window shows within 15 seconds.
std::string wait_for_window(const std::string& xdotool, const std::vector<std::string>& env,
                            test::BackgroundProcess& program, const test::TempDir& dir) {
    for (int i = 0; i < 300; ++i) {
        auto found = test::run_process(xdotool, {"search", "--name", "^Varnholt 3 \\| MVP$"}, dir.path().string(), env);
        if (found.status == 0) return found.out.substr(0, found.out.find('\n'));
        if (program.wait_for(0)) return {};
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

// A virtual display of its own, windows on it driven with xdotool and
// photographed with xwd; the flight program started there.
class OnVirtualDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_ = find_tool("Xvfb");
        xdotool_ = find_tool("xdotool");
        xwd_ = find_tool("xwd");
        if (!xvfb_ || !xdotool_ || !xwd_) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        ASSERT_TRUE(fs::exists(fs::path(VH_DATA_DIR) / "RESOURCE.RES")) << "the demo data set is missing";
        display_.emplace(*xvfb_, dir_);
        ASSERT_FALSE(display_->name().empty()) << "no virtual display could be started";
        env_ = {"DISPLAY=" + display_->name()};
    }

    // Starts the program with `args` in the data folder, on this display
    // only, with `extra_env` besides; the id of its window once it shows. In
    // the sanitizer build the display's system libraries (D-Bus, GL drivers)
    // keep memory until the process ends; that is not ours to report.
    //
    // Now and then, on a loaded machine, a fresh virtual display refuses the
    // program's window although it already served xdotool; the program then
    // ends with its one error line, and is started once more.
    std::string start(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {}) {
        std::vector<std::string> env = env_;
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        for (int attempt = 0;; ++attempt) {
            program_.emplace(test::program_path(), args, VH_DATA_DIR, dir_.file("out"), dir_.file("err"), env,
                             std::vector<std::string>{"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"});
            std::string window = wait_for_window(*xdotool_, env_, *program_, dir_);
            if (!window.empty() || attempt == 1 || program_->wait_for(0) != std::optional<int>(1) ||
                file_text(dir_.file("err")) != "Erro ao abrir a janela: Failed to create window\n")
                return window;
        }
    }

    // Why no window showed: what the program and the X server said.
    std::string no_window() const {
        return "no window appeared: " + file_text(dir_.file("err")) + "; the X server said: " + file_text(dir_.file("xvfb.err"));
    }

    // xdotool with `args` on this display.
    test::ProcessResult xdotool(const std::vector<std::string>& args) {
        return test::run_process(*xdotool_, args, dir_.path().string(), env_);
    }

    // The window's picture as the display shows it.
    std::optional<Picture> shot(const std::string& window) {
        const std::string file = dir_.file("shot.xwd");
        if (test::run_process(*xwd_, {"-silent", "-id", window, "-out", file}, dir_.path().string(), env_).status != 0)
            return std::nullopt;
        return read_xwd(file);
    }

    // Holds Escape until the program ends (at most 20 seconds); its status.
    std::optional<int> hold_escape() {
        xdotool({"keydown", "Escape"});
        const auto status = program_->wait_for(20000);
        xdotool({"keyup", "Escape"});
        return status;
    }

    std::optional<std::string> xvfb_, xdotool_, xwd_;
    test::TempDir dir_;
    std::optional<VirtualDisplay> display_;
    std::vector<std::string> env_;
    std::optional<test::BackgroundProcess> program_;
};
using WindowProgram = OnVirtualDisplay;
using WindowPicture = OnVirtualDisplay;

TEST_F(WindowProgram, DemoFliesInARealWindowAndEscapeEndsIt) {
    // The session also names a Wayland display that cannot be reached: the
    // window falls back to X, quietly. The flight is recorded too.
    const std::string window = start({"--demo", "--record", dir_.file("flight.csv")},
                                     {"WAYLAND_DISPLAY=wayland-absent", "XDG_RUNTIME_DIR=" + dir_.path().string()});
    ASSERT_FALSE(window.empty()) << no_window();
    std::this_thread::sleep_for(2500ms);  // past the demo's two-second briefing

    auto picture = shot(window);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 1280u);
    EXPECT_EQ(picture->height, 720u);
    const std::set<std::uint32_t> colours(picture->pixels.begin(), picture->pixels.end());
    EXPECT_GE(colours.size(), 64u) << "the window shows a uniform picture";
    // The HUD's text colour is on screen: the picture is ours, not a blank window.
    EXPECT_TRUE(colours.contains(0xE7FFE5));

    // Escape is read as held: press it, let a few frames see it, release.
    xdotool({"windowfocus", "--sync", window});
    const auto status = hold_escape();
    ASSERT_TRUE(status) << "Escape did not end the program";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(file_text(dir_.file("err")), "");
    // Half a second of the demo's flight at least, one row per frame.
    const auto rows = parse_flight_record(file_text(dir_.file("flight.csv")));
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_GE(rows->size(), 10u);
    EXPECT_GT(rows->back().time, 0.25f);
    // The autopilot climbs during the first second of wall-clock flight; on a
    // loaded machine that may be a single frame, after which the helicopter
    // can sink back, so the climb is looked for above the start, not at the end.
    const auto start = Terrain::load(std::string(VH_DATA_DIR) + "/RESOURCE.RES");
    ASSERT_TRUE(start) << start.error();
    const float highest = std::ranges::max(*rows, {}, &FlightRecordRow::altitude).altitude;
    EXPECT_GT(highest, place_at_start(*start).altitude) << "the demo climbs first";
}

// The program's window on a virtual display, driven in this process: what
// reaches the screen is the picture as the scaler resamples it, placed with
// the aspect ratio kept and black margins.
TEST_F(WindowPicture, ReachesTheScreenScaledAndLetterboxed) {
    ::setenv("DISPLAY", display_->name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");

    const std::string title = "picture " + display_->name();
    auto created = create_sdl_window(title, 1280, 720);
    ASSERT_TRUE(created) << created.error();
    FrameWindow& window = **created;
    std::string id;
    for (int i = 0; i < 200 && id.empty(); ++i) {
        auto found = xdotool({"search", "--name", "^" + title + "$"});
        if (found.status == 0) id = found.out.substr(0, found.out.find('\n'));
        if (id.empty()) std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(id.empty()) << "no window appeared";

    auto shown = [&](const Picture& picture) -> std::optional<Picture> {
        // The first frames may come before the window is mapped.
        for (int i = 0; i < 3; ++i) {
            if (!window.update(picture.pixels, picture.width, picture.height, picture.width)) return std::nullopt;
            std::this_thread::sleep_for(50ms);
        }
        return shot(id);
    };

    std::mt19937_64 rng(7);
    auto picture_of = [&](std::uint32_t w, std::uint32_t h, bool checker) {
        Picture p{w, h, std::vector<std::uint32_t>(std::size_t{w} * h)};
        for (std::size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = checker ? ((i % w + i / w) % 2 ? 0xFFFFFFu : 0u) : static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
        return p;
    };
    struct Case {
        const char* what;
        Picture picture;
        ScreenRect placed;
    } cases[] = {
        {"the same size", picture_of(1280, 720, false), {0, 0, 1280, 720}},
        {"a third of a 4K checkerboard", picture_of(3840, 2160, true), {0, 0, 1280, 720}},
        {"twice as large", picture_of(640, 360, false), {0, 0, 1280, 720}},
        {"a square, between margins", picture_of(300, 300, false), {280, 0, 720, 720}},
    };
    for (const Case& c : cases) {
        const auto screen = shown(c.picture);
        ASSERT_TRUE(screen) << c.what;
        ASSERT_EQ(screen->width, 1280u);
        ASSERT_EQ(screen->height, 720u);
        ASSERT_EQ(fit_picture(c.picture.width, c.picture.height, 1280, 720), c.placed) << c.what;
        std::vector<std::uint32_t> expected(std::size_t{1280} * 720, 0);
        PictureScaler scaler;
        scaler.set_sizes(c.picture.width, c.picture.height, c.placed.width, c.placed.height);
        scaler.scale(c.picture.pixels.data(), c.picture.width, expected.data() + c.placed.y * 1280 + c.placed.x, 1280);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) differ += screen->pixels[i] != expected[i];
        EXPECT_EQ(differ, 0u) << c.what;
    }
}

// The pointer in the picture's own pixels: through the margins of a
// letterboxed picture, none on a margin; and a click quicker than a frame
// is down for one update.
TEST_F(WindowPicture, PointerInThePictureThroughTheMargins) {
    ::setenv("DISPLAY", display_->name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    const std::string title = "pointer " + display_->name();
    auto created = create_sdl_window(title, 1280, 720);
    ASSERT_TRUE(created) << created.error();
    FrameWindow& window = **created;
    std::string id;
    for (int i = 0; i < 200 && id.empty(); ++i) {
        auto found = xdotool({"search", "--name", "^" + title + "$"});
        if (found.status == 0) id = found.out.substr(0, found.out.find('\n'));
        if (id.empty()) std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(id.empty()) << "no window appeared";
    // A square picture of 300 x 300 shows as 720 x 720 from column 280.
    const std::vector<std::uint32_t> square(300 * 300, 0x808080);
    const auto pointer_at = [&](int x, int y) {
        xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(window.update(square, 300, 300, 300));
            std::this_thread::sleep_for(30ms);
        }
        return window.picture_pointer();
    };
    const struct {
        int x, y;
        std::optional<PointerPosition> picture;
    } cases[] = {
        {640, 360, PointerPosition{360.5f * 300 / 720, 360.5f * 300 / 720}},
        {280, 0, PointerPosition{0.5f * 300 / 720, 0.5f * 300 / 720}},
        {999, 719, PointerPosition{719.5f * 300 / 720, 719.5f * 300 / 720}},
        {279, 360, std::nullopt},   // the left margin
        {1000, 360, std::nullopt},  // the right margin
    };
    for (const auto& c : cases) {
        const auto p = pointer_at(c.x, c.y);
        ASSERT_EQ(p.has_value(), c.picture.has_value()) << c.x << "," << c.y;
        if (!p) continue;
        EXPECT_NEAR(p->x, c.picture->x, 1e-3) << c.x;
        EXPECT_NEAR(p->y, c.picture->y, 1e-3) << c.y;
        ASSERT_TRUE(window.pointer());
        EXPECT_EQ(window.pointer()->x, static_cast<float>(c.x));
    }

    pointer_at(640, 360);
    xdotool({"click", "1"});
    bool seen = false;
    for (int i = 0; i < 20 && !seen; ++i) {
        EXPECT_TRUE(window.update(square, 300, 300, 300));
        seen = window.is_left_button_down();
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(seen) << "the click was never seen";
    EXPECT_TRUE(window.update(square, 300, 300, 300));
    EXPECT_FALSE(window.is_left_button_down()) << "and it is up on the next update";
}

TEST(WindowDisplays, WithoutOneTheWindowCannotBeOpened) {
    ASSERT_TRUE(fs::exists(fs::path(VH_DATA_DIR) / "RESOURCE.RES")) << "the demo data set is missing";
    auto r = test::run_process(test::program_path(), {}, VH_DATA_DIR, {},
                               {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Erro ao abrir a janela: Failed to create window\n");
}

// A display name no X server answers on this machine.
std::string unanswered_x_display() {
    for (int n = 900;; ++n) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
    }
}

// The program tries only the display systems the environment names: the
// driver in SDL_VIDEODRIVER, else those of the displays set. With no
// XDG_RUNTIME_DIR, probing Wayland would make its client library print a
// line of its own, and SDL left to itself would fall back to an invisible
// window and never end.
TEST(WindowDisplays, OnlyThoseTheEnvironmentNamesAreTried) {
    ASSERT_TRUE(fs::exists(fs::path(VH_DATA_DIR) / "RESOURCE.RES")) << "the demo data set is missing";
    const std::string x_display = "DISPLAY=" + unanswered_x_display();
    struct Case {
        const char* what;
        std::vector<std::string> env;
    } cases[] = {
        {"an X display", {x_display}},
        {"a driver named beside both displays", {"SDL_VIDEODRIVER=x11", x_display, "WAYLAND_DISPLAY=wayland-absent"}},
        // Without XDG_RUNTIME_DIR a Wayland display is never probed.
        {"a Wayland display without its runtime folder", {"WAYLAND_DISPLAY=wayland-absent"}},
        {"both displays without the runtime folder", {x_display, "WAYLAND_DISPLAY=wayland-absent"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        c.env.push_back("ASAN_OPTIONS=detect_leaks=0");
        test::BackgroundProcess program(test::program_path(), {}, VH_DATA_DIR, dir.file("out"), dir.file("err"), c.env,
                                        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"});
        const auto status = program.wait_for(30000);
        ASSERT_TRUE(status) << "the program did not end: it flies in a window nobody sees";
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(file_text(dir.file("out")), "");
        EXPECT_EQ(file_text(dir.file("err")), "Erro ao abrir a janela: Failed to create window\n");
    }
}

// An X display alone that answers: the window opens there, quietly.
TEST_F(WindowProgram, AnAnsweringXDisplayAloneOpensTheWindowQuietly) {
    EXPECT_FALSE(start({}).empty()) << no_window();
    program_->kill();
    EXPECT_EQ(file_text(dir_.file("err")), "");
}

// The player's keys in a real window: P pauses with the pause panel, F1
// shows the help, F12 saves the frame as a PNG in the data home.
TEST_F(WindowProgram, PauseHelpAndScreenshotKeys) {
    const fs::path data_home = dir_.path() / "data-home";
    const std::string window = start({}, {"XDG_DATA_HOME=" + data_home.string(), "HOME=" + dir_.path().string()});
    ASSERT_FALSE(window.empty()) << no_window();
    xdotool({"windowfocus", "--sync", window});
    auto picture = [&]() {
        auto p = shot(window);
        EXPECT_TRUE(p && p->width == 1280 && p->height == 720);
        return p.value_or(Picture{1280, 720, std::vector<std::uint32_t>(1280 * 720)});
    };
    auto at = [](const Picture& p, std::uint64_t x, std::uint64_t y) {
        return p.pixels.at(static_cast<std::size_t>(y * p.width + x));
    };
    // Holds `key` until the window shows what it does (a slow build may
    // take a while per frame), then lets it go; the picture it showed.
    auto press_until_done = [&](const std::string& key, const std::function<bool()>& done) {
        xdotool({"keydown", key});
        bool seen = false;
        for (int i = 0; i < 100 && !seen; ++i) {
            std::this_thread::sleep_for(100ms);
            seen = done();
        }
        xdotool({"keyup", key});
        std::this_thread::sleep_for(200ms);
        return seen;
    };
    auto press_until = [&](const std::string& key, const std::function<bool(const Picture&)>& shows) {
        return press_until_done(key, [&] { return shows(picture()); });
    };
    // A panel's title bar and body at its corners.
    auto shows_panel = [&](const Picture& p, const OverlayLayout& o) {
        return at(p, o.left, o.top) == 0x8CAE73u && at(p, o.left + 2, o.top + 6) == 0x152529u &&
               at(p, o.left + o.width - 1, o.top + o.height - 1) == 0x152529u;
    };

    // Enter: the briefing panel (title bar at rows 240 to 243 from column 200) goes.
    ASSERT_TRUE(press_until("Return", [&](const Picture& p) {
        return at(p, 200, 240) != 0x8CAE73u || at(p, 1079, 243) != 0x8CAE73u;
    })) << "Enter did not start the flight";
    const OverlayLayout pause = OverlayLayout::of(1280, 720, 2, kPauseLines.size(), 18, OverlayPlace::Centre);
    ASSERT_TRUE(press_until("p", [&](const Picture& p) { return shows_panel(p, pause); })) << "no pause panel";
    std::size_t columns = 0;
    for (std::string_view line : kHelpLines) columns = std::max(columns, line.size());
    const OverlayLayout help = OverlayLayout::of(1280, 720, 2, kHelpLines.size(), columns, OverlayPlace::Centre);
    ASSERT_TRUE(press_until("F1", [&](const Picture& p) { return shows_panel(p, help); })) << "no help panel";

    const fs::path folder = data_home / "varnholt3-mvp" / "screenshots";
    std::vector<fs::path> saved;
    ASSERT_TRUE(press_until_done("F12", [&] {
        saved.clear();
        std::error_code error;
        // A hidden name is the writer's temporary file, complete before it is renamed.
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (!entry.path().filename().string().starts_with(".")) saved.push_back(entry.path());
        // Written in one piece once the PNG's end chunk is there.
        return saved.size() == 1 && file_text(saved[0].string()).ends_with(std::string("IEND\xAE\x42\x60\x82", 8));
    })) << "no screenshot was saved";
    const std::string png = file_text(saved[0].string());
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Width and height, big-endian, in the header chunk: the framebuffer's own size.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x05\x00\0\0\x02\xD0", 8));
    for (const auto& entry : fs::directory_iterator(VH_DATA_DIR))
        EXPECT_NE(entry.path().extension(), ".png") << "the data folder is never written";


    const auto status = hold_escape();
    ASSERT_TRUE(status) << "Escape did not end the program";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(file_text(dir_.file("err")), "");
}

}  // namespace
}  // namespace vh
