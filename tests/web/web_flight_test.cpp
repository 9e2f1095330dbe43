/*
 * Runs whole web flights without a browser and checks what the page would get from them: the
 * picture, the settings text, the page storage and the downloads. The fixture writes an archive to
 * a temporary folder, and a flight, a replay or the editor starts from it. A test puts input into
 * the flight's window, steps a hand-kept clock frame by frame, then reads the flight or the shared
 * WebFiles. Input counts from the next frame, so key changes come before the frames meant to see
 * them. A page reload is played by starting another flight over the same storage or with the
 * settings text given back.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/digest.hpp"
#include "formats/archive_writer.hpp"
#include "render/overlay.hpp"
#include "support/flight_archive.hpp"
#include "support/temp_dir.hpp"
#include "training/best_run.hpp"
#include "training/builtin_route.hpp"
#include "training/flight_record.hpp"
#include "training/route_draft.hpp"
#include "web/web_courses.hpp"
#include "web/web_flight.hpp"

namespace vh {
namespace {

// USB HID keyboard usages, not character codes: W is 26 and Enter is 40, the numbers that
// set_key() takes.
constexpr std::uint16_t kEnter = 40, kEscape = 41, kSpace = 44, kM = 16, kF12 = 69, kW = 26, kH = 11, kN = 17,
                        kG = 10, kT = 23, kS = 22, kF5 = 62, kPageDown = 78, kLeftCtrl = 224, kR = 21;
// A sixtieth of a second in nanoseconds, 1,000,000,000 / 60 rounded up.
constexpr std::int64_t kFrameNs = 16'666'667;

// One marker just ahead: climbing forward to it completes the training.
const std::string kNearRoute = "point, 0, 14\n; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n\n<\n"
                               "; Trigger Data ENDS\n";

// The page's storage kept in memory; it may refuse every write.
class MemoryStorage final : public PageStorage {
public:
    // The transparent std::less<> lets find() look up a string_view without building a std::string
    // first.
    std::map<std::string, std::string, std::less<>> texts;
    bool full = false;

    TextResult<std::optional<std::string>> read(std::string_view key) override {
        const auto found = texts.find(key);
        // An absent key is a successful read that holds no text, so a caller can tell it from a
        // storage that failed.
        if (found == texts.end()) return std::nullopt;
        return found->second;
    }
    Status write(std::string_view key, std::string_view text) override {
        // Refused before the map is touched, so an earlier text under the key survives a failed
        // write.
        if (full) return std::unexpected("the browser's storage for this page is full");
        texts[std::string(key)] = text;
        return {};
    }
};

// Iterators cannot become chars, so the braces pick the range constructor and the string holds the
// bytes one for one, line ends and zero bytes included.
std::string text_of(const Download& d) { return {d.bytes.begin(), d.bytes.end()}; }

// Googletest builds a new fixture for each TEST_F, so storage, waiting downloads, options and
// clock begin afresh in every test. Within one test they outlast a flight, which is how a second
// start() finds what the first one left.
class WebFlightTest : public ::testing::Test {
protected:
    WebFlightTest() {
        ArchiveWriter writer;
        test::FlightArchive{}.add_to(writer);
        options.archive_path = dir.write("RESOURCE.RES", writer.bytes());
        options.width = 640;
        options.height = 360;
    }

    // Returns null when the start fails, after recording the failure. ASSERT_* cannot be used in a
    // function that returns a value, so the callers check the pointer themselves.
    std::unique_ptr<WebFlight> start() {
        auto started = WebFlight::start(options, files, now);
        EXPECT_TRUE(started) << (started ? "" : started.error());
        return started ? std::move(*started) : nullptr;
    }
    // Moves the clock on before each frame, so no two frames share a time. A failed ASSERT leaves
    // just this helper, not the test that called it.
    void frames(WebFlight& flight, int n) {
        for (int i = 0; i < n; ++i) {
            now += kFrameNs;
            ASSERT_TRUE(flight.frame(now));
        }
    }
    // Pressed and let go between two frames, as a quick tap in the page.
    void tap(WebFlight& flight, std::uint16_t code) {
        flight.window().set_key(code, true);
        flight.window().set_key(code, false);
        // The first frame sees the key down; the second sees it let go, so that the same key can
        // be tapped again as a new press.
        frames(flight, 2);
    }
    // Enter, then up and forward until the training is complete.
    void fly_to_completion(WebFlight& flight) {
        tap(flight, kEnter);
        flight.window().set_key(kSpace, true);
        flight.window().set_key(kW, true);
        // 600 frames are ten seconds of clock, a bound that makes a flight which misses its marker
        // fail at the last check instead of looping forever.
        for (int i = 0; i < 600 && !flight.context().flight.completed; ++i) frames(flight, 1);
        flight.window().set_key(kSpace, false);
        flight.window().set_key(kW, false);
        frames(flight, 2);
        ASSERT_TRUE(flight.context().flight.completed);
    }
    // Whether the picture shows the note in the bottom left corner: drawn
    // again over it, it changes nothing.
    static bool shows_note(const WebFlight& flight, std::span<const std::string_view> note) {
        const FlightContext& c = flight.context();
        // The note is wrapped for this picture's width and text scale; lines broken elsewhere
        // would draw other pixels and the comparison would fail.
        const std::vector<std::string> fitted =
            fit_note(note, overlay_columns(c.framebuffer.width, c.text_scale, OverlayPlace::BottomLeft));
        // Views into `fitted`, which must stay alive until the panel is drawn.
        const std::vector<std::string_view> lines(fitted.begin(), fitted.end());
        Framebuffer shown = c.framebuffer;
        draw_overlay_panel(shown, c.text_scale, lines, OverlayPlace::BottomLeft);
        return shown.pixels == c.framebuffer.pixels;
    }

    test::TempDir dir;
    MemoryStorage storage;
    // Keeps the address of `storage`, which is declared above it and so is destroyed after it. The
    // first argument is the minutes east of Greenwich used for naming downloads, here none.
    WebFiles files{0, &storage};
    WebFlightOptions options;
    // Nanoseconds. One clock serves all the flights of a test, so a later one starts where the
    // earlier stopped and not back in time.
    std::int64_t now = 1'000'000'000;
};

TEST_F(WebFlightTest, FliesFromTheArchiveWithTheKeysOfThePage) {
    auto flight = start();
    ASSERT_TRUE(flight);
    frames(*flight, 2);
    EXPECT_EQ(flight->window().picture_width(), 640u);
    // Four bytes a pixel with no gaps between rows: 640 * 360 * 4 = 921,600.
    EXPECT_EQ(flight->window().rgba().size(), 640u * 360 * 4);

    // The briefing holds the flight still; Enter starts it.
    const float ground = flight->context().flight.altitude;
    // Space stays down from here past Enter, so the same held key shows both outcomes: no change
    // in ten frames on the briefing, a climb in the thirty after it.
    flight->window().set_key(kSpace, true);
    frames(*flight, 10);
    EXPECT_EQ(flight->context().flight.altitude, ground);
    tap(*flight, kEnter);
    frames(*flight, 30);
    EXPECT_GT(flight->context().flight.altitude, ground);

    EXPECT_TRUE(flight->running());
    flight->window().set_key(kEscape, true);
    // frame() still succeeds on the frame that ends the flight, so a caller has to ask running()
    // as well.
    frames(*flight, 1);
    EXPECT_FALSE(flight->running()) << "Escape held ends the flight";
}

TEST_F(WebFlightTest, LoadErrorsAreTheLoadersTexts) {
    WebFlightOptions missing = options;
    missing.archive_path = dir.file("none.res");
    EXPECT_EQ(WebFlight::start(missing, files, now).error(), missing.archive_path + ": No such file or directory");

    WebFlightOptions route = options;
    route.route_path = dir.write("bad.route", std::string("point, 0\n"));
    const auto refused = WebFlight::start(route, files, now);
    ASSERT_FALSE(refused);
    // rfind() with start position 0 can match at the very beginning and nowhere else, so a result
    // of 0 means the message starts with the path.
    EXPECT_EQ(refused.error().rfind(*route.route_path + ": ", 0), 0u) << refused.error();

    route.route_path = dir.write("near.route", std::string("point, 0, 20\n; Trigger Data BEGINS\nif\nreached, 1\nthen\n"
                                                           "advance, 1\n\n<\n; Trigger Data ENDS\n"));
    auto flight = WebFlight::start(route, files, now);
    ASSERT_TRUE(flight) << flight.error();
    // One objective tells this route from the built-in one, which has four.
    EXPECT_EQ((*flight)->context().training.objective_total(), 1u) << "the route file is the one flown";
}

TEST_F(WebFlightTest, SettingsApplyWarnAndAreRememberedInTheirText) {
    // The bad name stands on the fourth line, counted from 1 with the comment line included, hence
    // the :4 in the warning. It costs that line, not the flight.
    options.settings = "; mine\n[keys]\npause = O\nforward = Nope\n";
    auto flight = start();
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->warnings(),
              std::vector<std::string>{"settings.ini:4: unknown key name \"Nope\"; line skipped"});
    EXPECT_FALSE(flight->take_settings()) << "nothing changed yet";

    // M mutes, and the text remembers it, every other byte kept.
    tap(*flight, kM);
    // Kept in a variable because take_settings() hands a changed text over once; the next call
    // gives nothing until something changes again.
    const auto remembered = flight->take_settings();
    ASSERT_TRUE(remembered);
    // The text had no [sound] section, so one is added at the end after a blank line; even the
    // refused line stays.
    EXPECT_EQ(*remembered, "; mine\n[keys]\npause = O\nforward = Nope\n\n[sound]\nmute = true\n");
    EXPECT_FALSE(flight->take_settings()) << "handed over once";
    tap(*flight, kM);
    // The section exists by now, so its value changes in place and no second [sound] appears.
    EXPECT_EQ(flight->take_settings(), "; mine\n[keys]\npause = O\nforward = Nope\n\n[sound]\nmute = false\n");

    // A text the program cannot write back is left as it is.
    options.settings = std::string("[sound]\nmute = no\n[keys\0]\n", 26);
    // The length of this text is given outright because a plain literal would end at its zero
    // byte: the three lines are 8 + 10 + 8 = 26 bytes, and the zero is the 24th.
    flight = start();
    ASSERT_TRUE(flight);
    tap(*flight, kM);
    EXPECT_FALSE(flight->take_settings());

    // Too large to be a settings file: the defaults.
    options.settings = "[sound]\nmute = yes\n" + std::string(kMaxSettingsFileSize, ';');
    // The valid lines before the filler put the text 19 bytes past the limit, so its size alone is
    // the reason to refuse it.
    flight = start();
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->warnings(),
              std::vector<std::string>{"settings.ini: larger than 64 KiB; flying with the default settings"});
}

TEST_F(WebFlightTest, AScreenshotIsOfferedAsAPngDownload) {
    auto flight = start();
    ASSERT_TRUE(flight);
    frames(*flight, 1);
    EXPECT_EQ(flight->files().waiting(), nullptr);
    tap(*flight, kF12);
    const Download* shot = flight->files().waiting();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(std::regex_match(shot->name, std::regex(R"(varnholt3-\d{8}-\d{6}(-\d+)?\.png)"))) << shot->name;
    EXPECT_EQ(shot->type, "image/png");

    png_image image;
    // libpng's simplified reader wants the struct zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, shot->bytes.data(), shot->bytes.size()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 360u);
    // Needed because the reading stops after the header: png_image_finish_read(), which would
    // release the reader's state, is not called.
    png_image_free(&image);
    // `shot` is read in full before this, since take() removes the download it points at.
    flight->files().take();
    EXPECT_EQ(flight->files().waiting(), nullptr);
}

TEST_F(WebFlightTest, TheAidsAreRememberedInTheSettingsText) {
    options.settings = "; mine\n";
    auto flight = start();
    ASSERT_TRUE(flight);
    tap(*flight, kH);
    // Both taps come before the text is asked for, so the one text handed over carries both
    // changes under a single new section.
    tap(*flight, kN);
    EXPECT_TRUE(flight->aids()->settings().heading_cue && flight->aids()->settings().map);
    EXPECT_EQ(flight->take_settings(), "; mine\n\n[aids]\nheading_cue = true\nmap = true\n");

    // The next flight starts with them on.
    options.settings = "; mine\n\n[aids]\nheading_cue = true\nmap = true\n";
    flight = start();
    ASSERT_TRUE(flight);
    EXPECT_TRUE(flight->aids()->settings().heading_cue && flight->aids()->settings().map);
    // Values read from the text are not changes, so there is nothing to hand back to the page.
    EXPECT_FALSE(flight->take_settings());
}

// Starts five flights over one storage, and their order matters: aids off, one aid on, a reload, a
// damaged text, then a storage that refuses writes. What one flight leaves there is what the next
// one finds.
TEST_F(WebFlightTest, BestRunsAreKeptInThePageStorageAndReadByTheNextFlight) {
    options.route_path = dir.write("near.route", kNearRoute);
    // With every aid off a flight keeps nothing, as without the aids.
    auto flight = start();
    ASSERT_TRUE(flight);
    fly_to_completion(*flight);
    EXPECT_TRUE(storage.texts.empty());

    options.settings = "[aids]\nconfirmations = true\n";
    flight = start();
    ASSERT_TRUE(flight);
    EXPECT_FALSE(flight->aids()->best());
    fly_to_completion(*flight);
    // A best is named by the digests of the route's text and of the terrain, so after an edit of
    // the route its old best stays behind under another key.
    const std::string name = best_run_name(Digest().add(kNearRoute).value(), flight->context().terrain.digest());
    const std::string key = "varnholt3-mvp/bests/" + name;
    ASSERT_EQ(storage.texts.count(key), 1u) << "kept under the desktop's file name";
    const BestRun kept = parse_best_run(storage.texts[key]).value();
    EXPECT_EQ(kept.legs.size(), 1u);

    // A new flight of the route reads it back, as a reload of the page does.
    flight = start();
    ASSERT_TRUE(flight);
    frames(*flight, 1);
    ASSERT_TRUE(flight->aids()->best());
    EXPECT_EQ(flight->aids()->best()->total, kept.total);

    // A damaged best is ignored with the desktop's note, and replaced.
    storage.texts[key] = "\x89PNG\r\n garbage";
    flight = start();
    ASSERT_TRUE(flight);
    frames(*flight, 1);
    EXPECT_FALSE(flight->aids()->best());
    // This note has the bare file name, while the one for a failed write further down has the
    // whole key, folder part included.
    const std::string reason = name + ": line 1: not a best-run file";
    EXPECT_TRUE(shows_note(*flight, std::array<std::string_view, 2>{"RECORDE IGNORADO:", reason}));
    fly_to_completion(*flight);
    // The damaged best was ignored, so the finished run counts as the first one and is written
    // over it.
    EXPECT_TRUE(parse_best_run(storage.texts[key]));

    // A storage that keeps nothing more says so, and the flight goes on.
    storage.texts.clear();
    // Set together with emptying the storage: the coming run then has no best to beat and must
    // attempt the write that gets refused.
    storage.full = true;
    flight = start();
    ASSERT_TRUE(flight);
    fly_to_completion(*flight);
    frames(*flight, 1);
    const std::string full = key + ": the browser's storage for this page is full";
    EXPECT_TRUE(shows_note(*flight, std::array<std::string_view, 2>{"FALHA AO SALVAR O RECORDE:", full}));
    // The new best lives on in the flight although nothing was stored; a reload would not find it.
    EXPECT_TRUE(flight->aids()->best()) << "the next attempt is measured against it all the same";
}

TEST_F(WebFlightTest, CoursesArePickedOnTheBriefingRememberedAndFlown) {
    std::filesystem::create_directories(dir.path() / "routes");
    dir.write("routes/01-perto.route", kNearRoute);
    const std::string two = "point, 0, 20\npoint, 0, 50\n; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n"
                            "if\nreached, 2\nthen\nadvance, 2\n<\n; Trigger Data ENDS\n";
    dir.write("routes/02-dois.route", two);
    // The page's list, in any order; only route files in the folder count,
    // and a file the page could not fetch is left out.
    options.courses = read_web_courses(dir.file("routes"), "02-dois.route\r\nnotes.txt\n../01-perto.route\n"
                                                           "01-perto.route\n03-falta.route\n02-dois.route");
    // Six names come in and two are left. notes.txt is no route file, ../01-perto.route leads out
    // of the folder, 03-falta.route does not exist, and 02-dois.route is listed twice. Its first
    // mention ends in \r\n, so the carriage return has to go for the two to match.
    ASSERT_EQ(options.courses.size(), 2u);
    EXPECT_EQ(options.courses[0].name, "01-perto.route");
    EXPECT_EQ(options.courses[1].name, "02-dois.route");

    auto flight = start();
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->aids()->courses().courses.size(), 3u) << "the built-in route first";
    EXPECT_EQ(flight->context().training.objective_total(), 4u);
    // Enter has not been pressed, so this is still the briefing. From the built-in route the first
    // tap goes to 01-perto and the second to 02-dois.
    tap(*flight, kPageDown);
    tap(*flight, kPageDown);
    EXPECT_EQ(flight->context().route_digest, Digest().add(two).value());
    EXPECT_EQ(flight->take_settings(), "[training]\ncourse = 02-dois.route\n");

    // The next flight (a reload) flies the course remembered.
    options.settings = "[training]\ncourse = 02-dois.route\n";
    flight = start();
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->context().route_digest, Digest().add(two).value());
    EXPECT_EQ(flight->context().training.objective_total(), 2u);

    // A route file opened flies that route and offers no course.
    options.route_path = dir.write("near.route", kNearRoute);
    // The settings still name 02-dois.route here; a route file that is opened goes before the
    // course remembered.
    flight = start();
    ASSERT_TRUE(flight);
    EXPECT_TRUE(flight->aids()->courses().courses.empty());
    EXPECT_EQ(flight->context().route_digest, Digest().add(kNearRoute).value());
}

TEST_F(WebFlightTest, TheRecordIsOfferedOnDemandAndWhenTheFlightEnds) {
    options.route_path = dir.write("near.route", kNearRoute);
    options.record = true;
    auto flight = start();
    ASSERT_TRUE(flight);
    EXPECT_TRUE(flight->recording());
    frames(*flight, 5);
    EXPECT_FALSE(flight->offer_record()) << "nothing is recorded on the briefing";
    tap(*flight, kEnter);
    flight->window().set_key(kSpace, true);
    frames(*flight, 10);
    ASSERT_TRUE(flight->offer_record());
    const Download* so_far = files.waiting();
    ASSERT_NE(so_far, nullptr);
    EXPECT_TRUE(std::regex_match(so_far->name, std::regex(R"(varnholt3-\d{8}-\d{6}(-\d+)?\.csv)"))) << so_far->name;
    EXPECT_EQ(so_far->type, "text/csv");
    const auto rows = parse_flight_record(text_of(*so_far));
    ASSERT_TRUE(rows) << rows.error();
    // The tap of Enter ran 2 frames and 10 followed, 12 in all, of which 11 were flown as steps
    // and recorded.
    EXPECT_EQ(rows->size(), 11u) << "every step flown, none held back";
    // The record carries the digests of its route and terrain; a replay compares them with what it
    // is given.
    const FlightRecordOrigin origin{.route = Digest().add(kNearRoute).value(),
                                    .terrain = flight->context().terrain.digest()};
    EXPECT_EQ(rows->front().origin, origin);
    // Taken off so that the next waiting() shows the record offered at the end and not this one
    // again, since the oldest comes first.
    files.take();

    // The flight goes on to its end; Escape ends it, and the whole record is offered.
    flight->window().set_key(kSpace, false);
    fly_to_completion(*flight);
    flight->window().set_key(kEscape, true);
    frames(*flight, 1);
    ASSERT_FALSE(flight->running());
    flight->end();
    ASSERT_NE(files.waiting(), nullptr);
    const auto whole = parse_flight_record(text_of(*files.waiting()));
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_GT(whole->size(), rows->size());
    EXPECT_TRUE(whole->back().completed);
    files.take();
    flight->end();
    EXPECT_EQ(files.waiting(), nullptr) << "offered once";

    // A flight that ends on its briefing recorded nothing, and offers nothing.
    flight = start();
    // Recording is still switched on, so it is the lack of flown steps that leaves nothing to
    // offer.
    ASSERT_TRUE(flight);
    frames(*flight, 3);
    flight->end();
    EXPECT_EQ(files.waiting(), nullptr);
}

TEST_F(WebFlightTest, ACoursePickedStartsARecordOfItsOwn) {
    std::filesystem::create_directories(dir.path() / "routes");
    dir.write("routes/01-perto.route", kNearRoute);
    options.courses = read_web_courses(dir.file("routes"), "01-perto.route\n");
    options.record = true;
    auto flight = start();
    ASSERT_TRUE(flight);
    // The built-in route flown a moment, then R and the course from the
    // briefing, flown to its end.
    tap(*flight, kEnter);
    frames(*flight, 10);
    // R goes back to the briefing, the place where PageDown picks a course; one tap reaches the
    // first after the built-in route.
    tap(*flight, kR);
    tap(*flight, kPageDown);
    fly_to_completion(*flight);
    flight->end();
    std::vector<FlightRecordOrigin> origins;
    // Takes the downloads off oldest first, so the origins come out in the order flown. take()
    // runs after the body, which has parsed the bytes by then.
    for (; files.waiting(); files.take()) {
        const auto rows = parse_flight_record(text_of(*files.waiting()));
        ASSERT_TRUE(rows) << rows.error();
        origins.push_back(rows->front().origin.value());
    }
    // One terrain digest serves both records, since picking a course changes the route and not the
    // terrain.
    const std::uint64_t terrain = flight->context().terrain.digest();
    EXPECT_EQ(origins, (std::vector<FlightRecordOrigin>{{Digest().add(kBuiltInRoute).value(), terrain},
                                                        {Digest().add(kNearRoute).value(), terrain}}));
}

TEST_F(WebFlightTest, ARecordOpenedIsReplayedOverItsRouteOrRefusedAsOnTheDesktop) {
    // A record of the near route, flown as a course.
    std::filesystem::create_directories(dir.path() / "routes");
    dir.write("routes/01-perto.route", kNearRoute);
    options.courses = read_web_courses(dir.file("routes"), "01-perto.route");
    options.settings = "[training]\ncourse = 01-perto.route\n";
    options.record = true;
    auto flight = start();
    ASSERT_TRUE(flight);
    fly_to_completion(*flight);
    // Called with no Escape before it: end() offers the record all the same.
    flight->end();
    ASSERT_NE(files.waiting(), nullptr);
    // Written to disk before take(), as a replay is given a path and not bytes.
    const std::string record = dir.write("voo.csv", files.waiting()->bytes);
    files.take();
    options.record = false;

    // Captures by reference, so each call passes the clock as it stands then, not as it was here.
    const auto replay = [&](const WebFlightOptions& o, const std::string& path) {
        return WebFlight::start_replay(o, path, files, now);
    };
    // Over the course it was flown on: the page serves it.
    auto replayed = replay(options, record);
    // No route file is given, so the route has to come from the course list; the same call with
    // that list emptied is refused further down.
    ASSERT_TRUE(replayed) << replayed.error();
    WebFlight& r = **replayed;
    EXPECT_EQ(r.mode(), WebMode::Replay);
    EXPECT_EQ(r.context().route_digest, Digest().add(kNearRoute).value());
    frames(r, 12);
    // Twelve frames are 0.2 s of clock; asking for 0.15 leaves about three frames of slack.
    EXPECT_GT(r.replay()->position(), 0.15f);
    tap(r, kSpace);
    EXPECT_TRUE(r.replay()->paused());
    const float paused_at = r.replay()->position();
    frames(r, 5);
    EXPECT_EQ(r.replay()->position(), paused_at);
    // Pressed while still paused: taking over does not need a running replay.
    tap(r, kT);
    EXPECT_TRUE(r.replay()->taken_over()) << "T hands the controls over";

    // Refused as the desktop refuses it: over another route given, with
    // no flight in it, or no record at all.
    const std::string other_route = "point, 0, 30\n; Trigger Data BEGINS\nif\nreached, 1\nthen\nadvance, 1\n\n<\n"
                                    "; Trigger Data ENDS\n";
    WebFlightOptions other = options;
    other.route_path = dir.write("other.route", other_route);
    // A route given outright is the one compared. The recorded course is still in the list, yet it
    // is not used instead.
    EXPECT_EQ(replay(other, record).error(),
              record + ": flown on another route (recorded " + Digest().add(kNearRoute).hex() + ", given " +
                  Digest().add(other_route).hex() + ")");
    WebFlightOptions no_courses = options;
    no_courses.courses.clear();
    // With neither a route file nor courses, the built-in route is what is left to compare, so its
    // digest is the one given.
    EXPECT_EQ(replay(no_courses, record).error(),
              record + ": flown on another route (recorded " + Digest().add(kNearRoute).hex() + ", given " +
                  Digest().add(kBuiltInRoute).hex() + ")");
    // A header alone reads as a record without steps, which gets its own message and not a parse
    // error.
    const std::string empty = dir.write("empty.csv", std::string(kFlightRecordHeader) + "\n");
    EXPECT_EQ(replay(options, empty).error(), empty + ": holds no flight");
    const std::string settings = dir.write("settings.ini", std::string("[sound]\nmute = yes\n"));
    const auto not_one = replay(options, settings);
    ASSERT_FALSE(not_one);
    EXPECT_TRUE(not_one.error().starts_with(settings + ": line 1: ")) << not_one.error();
}

TEST_F(WebFlightTest, TheEditorTakesClicksSavesAsADownloadAndFliesTheRoute) {
    auto started = WebFlight::start_editor(options, files, now);
    ASSERT_TRUE(started) << started.error();
    WebFlight& editor = **started;
    EXPECT_EQ(editor.mode(), WebMode::Editor);
    frames(editor, 1);
    // Clicks on the picture, as the page hands them over: 40 and 80 units
    // ahead of the start.
    const WorldPoint start = start_position(editor.context().terrain);
    for (const float ahead : {40.0f, 80.0f}) {
        // Asked again for each click, so the position holds even if the first click moved the map.
        // Both points lie straight ahead: the same x, with z larger by 40 or 80.
        const ScreenPoint at = editor.editor()->map().to_screen({start.x, start.z + ahead});
        editor.window().set_pointer(PointerPosition{at.x, at.y}, PointerPosition{at.x, at.y});
        frames(editor, 1);
        editor.window().set_button(WebWindow::Button::Left, true);
        editor.window().set_button(WebWindow::Button::Left, false);
        // Seen down on the next frame, let go on the one after.
        frames(editor, 3);
    }
    ASSERT_EQ(editor.editor()->draft().points.size(), 2u);
    // Route points are offsets from the start, so the second click gives a dz near 80; one unit of
    // slack covers the way through screen coordinates.
    EXPECT_NEAR(editor.editor()->draft().points[1].dz, 80.0f, 1.0f);

    // Ctrl+S offers the route under the new route's name.
    editor.window().set_key(kLeftCtrl, true);
    // Ctrl stays down over both frames of the tap, so S is seen together with it.
    tap(editor, kS);
    editor.window().set_key(kLeftCtrl, false);
    const Download* saved = files.waiting();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->name, "nova.route");
    EXPECT_EQ(saved->type, "text/plain");
    EXPECT_EQ(text_of(*saved), editor.editor()->draft().text());
    ASSERT_TRUE(RouteDraft::parse(saved->bytes));
    // The save counts as done once the download is offered, before anything has taken it.
    EXPECT_FALSE(editor.editor()->changed());
    files.take();

    // F5 flies it, Escape comes back, and Escape leaves the editor.
    tap(editor, kF5);
    EXPECT_TRUE(editor.editor()->flying());
    EXPECT_EQ(editor.context().training.objective_total(), 3u) << "two points and the landing";
    editor.window().set_key(kEscape, true);
    // Held over two frames: the press that ends the flight must not, while still down, close the
    // editor as well.
    frames(editor, 2);
    editor.window().set_key(kEscape, false);
    frames(editor, 1);
    EXPECT_FALSE(editor.editor()->flying());
    EXPECT_TRUE(editor.running());
    tap(editor, kEscape);
    EXPECT_FALSE(editor.running());

    // A route file opened: its saves go under its own name; one that is no
    // route is refused as --training refuses it.
    options.route_path = dir.write("mine.route", kNearRoute);
    // Replaces the WebFlight that `editor` refers to, so `editor` must not be used from here on.
    started = WebFlight::start_editor(options, files, now);
    ASSERT_TRUE(started) << started.error();
    (*started)->window().set_key(kLeftCtrl, true);
    tap(**started, kS);
    ASSERT_NE(files.waiting(), nullptr);
    EXPECT_EQ(files.waiting()->name, "mine.route");
    // Saved without an edit, the route comes out with the very bytes it was read from.
    EXPECT_EQ(text_of(*files.waiting()), kNearRoute);
    options.route_path = dir.write("bad.route", std::string("point, 0\n"));
    const auto refused = WebFlight::start_editor(options, files, now);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(*options.route_path + ": line 1: ")) << refused.error();
}

TEST(WebFiles, ScreenshotsAreNamedByLocalTimeAndNumberedWithinASecond) {
    const std::vector<std::uint8_t> png{1, 2, 3};
    WebFiles files(90);  // an hour and a half east of Greenwich
    // Second 0 is midnight at Greenwich, and 90 minutes later is 01:30:00. Further pictures in
    // that second get -2 and -3, so their names do not clash; the next second starts without a
    // number again.
    EXPECT_EQ(files.save_screenshot_at(png, 0), "varnholt3-19700101-013000.png");
    EXPECT_EQ(files.save_screenshot_at(png, 0), "varnholt3-19700101-013000-2.png");
    EXPECT_EQ(files.save_screenshot_at(png, 0), "varnholt3-19700101-013000-3.png");
    EXPECT_EQ(files.save_screenshot_at(png, 1), "varnholt3-19700101-013001.png");
    // An hour west of that midnight is still the day before, hence 1969. This is a separate
    // WebFiles, so its picture does not wait in `files`.
    EXPECT_EQ(WebFiles(-60).save_screenshot_at(png, 0), "varnholt3-19691231-230000.png");

    ASSERT_NE(files.waiting(), nullptr);
    EXPECT_EQ(files.waiting()->name, "varnholt3-19700101-013000.png") << "the oldest first";
    EXPECT_EQ(files.waiting()->bytes, png);
}

}  // namespace
}  // namespace vh
