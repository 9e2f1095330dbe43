#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "formats/archive_writer.hpp"
#include "support/flight_archive.hpp"
#include "support/temp_dir.hpp"
#include "web/web_flight.hpp"

namespace vh {
namespace {

constexpr std::uint16_t kEnter = 40, kEscape = 41, kSpace = 44, kM = 16, kF12 = 69;
constexpr std::int64_t kFrameNs = 16'666'667;

class WebFlightTest : public ::testing::Test {
protected:
    WebFlightTest() {
        ArchiveWriter writer;
        test::FlightArchive{}.add_to(writer);
        options.archive_path = dir.write("RESOURCE.RES", writer.bytes());
        options.width = 640;
        options.height = 360;
    }

    std::unique_ptr<WebFlight> start() {
        auto started = WebFlight::start(options, now);
        EXPECT_TRUE(started) << (started ? "" : started.error());
        return started ? std::move(*started) : nullptr;
    }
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
        frames(flight, 2);
    }

    test::TempDir dir;
    WebFlightOptions options;
    std::int64_t now = 1'000'000'000;
};

TEST_F(WebFlightTest, FliesFromTheArchiveWithTheKeysOfThePage) {
    auto flight = start();
    ASSERT_TRUE(flight);
    frames(*flight, 2);
    EXPECT_EQ(flight->window().picture_width(), 640u);
    EXPECT_EQ(flight->window().rgba().size(), 640u * 360 * 4);

    // The briefing holds the flight still; Enter starts it.
    const float ground = flight->context().flight.altitude;
    flight->window().set_key(kSpace, true);
    frames(*flight, 10);
    EXPECT_EQ(flight->context().flight.altitude, ground);
    tap(*flight, kEnter);
    frames(*flight, 30);
    EXPECT_GT(flight->context().flight.altitude, ground);

    EXPECT_TRUE(flight->running());
    flight->window().set_key(kEscape, true);
    frames(*flight, 1);
    EXPECT_FALSE(flight->running()) << "Escape held ends the flight";
}

TEST_F(WebFlightTest, LoadErrorsAreTheLoadersTexts) {
    WebFlightOptions missing = options;
    missing.archive_path = dir.file("none.res");
    EXPECT_EQ(WebFlight::start(missing, now).error(), missing.archive_path + ": No such file or directory");

    WebFlightOptions route = options;
    route.route_path = dir.write("bad.route", std::string("point, 0\n"));
    const auto refused = WebFlight::start(route, now);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind(*route.route_path + ": ", 0), 0u) << refused.error();

    route.route_path = dir.write("near.route", std::string("point, 0, 20\n; Trigger Data BEGINS\nif\nreached, 1\nthen\n"
                                                           "advance, 1\n\n<\n; Trigger Data ENDS\n"));
    auto flight = WebFlight::start(route, now);
    ASSERT_TRUE(flight) << flight.error();
    EXPECT_EQ((*flight)->context().training.objective_total(), 1u) << "the route file is the one flown";
}

TEST_F(WebFlightTest, SettingsApplyWarnAndAreRememberedInTheirText) {
    options.settings = "; mine\n[keys]\npause = O\nforward = Nope\n";
    auto flight = start();
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->warnings(),
              std::vector<std::string>{"settings.ini:4: unknown key name \"Nope\"; line skipped"});
    EXPECT_FALSE(flight->take_settings()) << "nothing changed yet";

    // M mutes, and the text remembers it, every other byte kept.
    tap(*flight, kM);
    const auto remembered = flight->take_settings();
    ASSERT_TRUE(remembered);
    EXPECT_EQ(*remembered, "; mine\n[keys]\npause = O\nforward = Nope\n\n[sound]\nmute = true\n");
    EXPECT_FALSE(flight->take_settings()) << "handed over once";
    tap(*flight, kM);
    EXPECT_EQ(flight->take_settings(), "; mine\n[keys]\npause = O\nforward = Nope\n\n[sound]\nmute = false\n");

    // A text the program cannot write back is left as it is.
    options.settings = std::string("[sound]\nmute = no\n[keys\0]\n", 26);
    flight = start();
    ASSERT_TRUE(flight);
    tap(*flight, kM);
    EXPECT_FALSE(flight->take_settings());

    // Too large to be a settings file: the defaults.
    options.settings = "[sound]\nmute = yes\n" + std::string(kMaxSettingsFileSize, ';');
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

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, shot->bytes.data(), shot->bytes.size()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 360u);
    png_image_free(&image);
    flight->files().take();
    EXPECT_EQ(flight->files().waiting(), nullptr);
}

TEST(WebFiles, ScreenshotsAreNamedByLocalTimeAndNumberedWithinASecond) {
    const std::vector<std::uint8_t> png{1, 2, 3};
    WebFiles files(90);  // an hour and a half east of Greenwich
    EXPECT_EQ(files.save_screenshot_at(png, 0), "varnholt3-19700101-013000.png");
    EXPECT_EQ(files.save_screenshot_at(png, 0), "varnholt3-19700101-013000-2.png");
    EXPECT_EQ(files.save_screenshot_at(png, 0), "varnholt3-19700101-013000-3.png");
    EXPECT_EQ(files.save_screenshot_at(png, 1), "varnholt3-19700101-013001.png");
    EXPECT_EQ(WebFiles(-60).save_screenshot_at(png, 0), "varnholt3-19691231-230000.png");

    ASSERT_NE(files.waiting(), nullptr);
    EXPECT_EQ(files.waiting()->name, "varnholt3-19700101-013000.png") << "the oldest first";
    EXPECT_EQ(files.waiting()->bytes, png);
}

}  // namespace
}  // namespace vh
