#include <gtest/gtest.h>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdlib>

#include "support/sanitizer.hpp"
#if VH_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif
#include <cstring>
#include <fstream>

#include "app/gamepad.hpp"
#include "desktop/sdl_window.hpp"
#include "desktop/window_loop.hpp"
#include "support/flight_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace vh {
namespace {

std::set<Key> keys_held(const std::array<bool, kKeyCount>& down) {
    std::set<Key> keys;
    for (std::size_t k = 0; k < kKeyCount; ++k)
        if (down[k]) keys.insert(static_cast<Key>(k));
    return keys;
}

TEST(Gamepad, SticksTriggersAndButtonsHoldTheirKeys) {
    struct Case {
        const char* what;
        GamepadReading pad;
        std::set<Key> keys;
    } cases[] = {
        {"at rest", {}, {}},
        {"inside the dead zone", {.left_x = 0.2f, .left_y = -0.2f, .right_x = -0.2f, .right_y = 0.2f,
                                  .left_trigger = 0.2f, .right_trigger = 0.2f}, {}},
        {"left stick up and left", {.left_x = -0.6f, .left_y = -0.9f}, {Key::A, Key::W}},
        {"left stick down and right", {.left_x = 0.3f, .left_y = 1.0f}, {Key::D, Key::S}},
        {"triggers", {.left_trigger = 0.5f, .right_trigger = 1.0f}, {Key::LeftShift, Key::Space}},
        {"right stick up and left", {.right_x = -1.0f, .right_y = -1.0f}, {Key::J, Key::I}},
        {"right stick down and right", {.right_x = 0.5f, .right_y = 0.5f}, {Key::L, Key::K}},
        {"buttons", {.a = true, .y = true, .back = true, .start = true}, {Key::Enter, Key::V, Key::R, Key::P}},
    };
    for (const Case& c : cases) {
        std::array<bool, kKeyCount> down{};
        hold_gamepad_keys(c.pad, down);
        EXPECT_EQ(keys_held(down), c.keys) << c.what;
    }
    // The keyboard's keys stay held.
    std::array<bool, kKeyCount> down{};
    down[static_cast<std::size_t>(Key::W)] = true;
    hold_gamepad_keys({}, down);
    EXPECT_EQ(keys_held(down), std::set<Key>{Key::W});
}

using test::ScopedEnv;

// SDL loads system libraries (display, input, sound back ends) that keep
// memory they never give back; in the sanitizer build that is not ours to
// report, so what is allocated while a test drives SDL is not checked for
// leaks. The loop's own code is checked through the scripted window.
class SystemLibraryLeaksIgnored {
public:
    SystemLibraryLeaksIgnored() {
#if VH_ADDRESS_SANITIZER
        __lsan_disable();
#endif
    }
    ~SystemLibraryLeaksIgnored() {
#if VH_ADDRESS_SANITIZER
        __lsan_enable();
#endif
    }
    SystemLibraryLeaksIgnored(const SystemLibraryLeaksIgnored&) = delete;
    SystemLibraryLeaksIgnored& operator=(const SystemLibraryLeaksIgnored&) = delete;
};

// The real SDL window, off screen, with a virtual controller plugged in
// while it is open, then pulled out.
TEST(Gamepad, AVirtualControllerPluggedInDuringTheFlight) {
    const SystemLibraryLeaksIgnored ignored;
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    // SDL passes controller input only to a program whose window has the
    // keyboard focus, and an off-screen window never has it.
    ScopedEnv background("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    auto window = create_sdl_window("gamepad", 64, 36);
    ASSERT_TRUE(window) << window.error();
    FrameWindow& w = **window;
    const std::vector<std::uint32_t> pixels(64 * 36);
    auto update = [&] { ASSERT_TRUE(w.update(pixels, 64, 36, 64)); };

    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    update();  // the window sees the controller arrive

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 4000);  // within the dead zone
    update();
    EXPECT_TRUE(w.is_key_down(Key::Enter));
    EXPECT_TRUE(w.was_key_pressed(Key::Enter));
    EXPECT_TRUE(w.is_key_down(Key::Space));
    EXPECT_TRUE(w.is_key_down(Key::W));
    EXPECT_FALSE(w.is_key_down(Key::L));
    EXPECT_FALSE(w.is_key_down(Key::S));
    update();
    EXPECT_TRUE(w.is_key_down(Key::Enter));
    EXPECT_FALSE(w.was_key_pressed(Key::Enter)) << "a held button is pressed once";

    // Pulled out: nothing is held any more.
    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    update();
    update();
    EXPECT_FALSE(w.is_key_down(Key::Enter));
    EXPECT_FALSE(w.is_key_down(Key::Space));
    EXPECT_FALSE(w.is_key_down(Key::W));
}

// The real window, its keys replaced: M held at one update, closed after
// `frames` updates.
class MutingWindow final : public FrameWindow {
public:
    MutingWindow(std::unique_ptr<FrameWindow> real, int mute_at, int frames)
        : real_(std::move(real)), mute_at_(mute_at), frames_(frames) {}
    void set_target_frame_rate(std::uint32_t fps) override { real_->set_target_frame_rate(fps); }
    bool is_open() const override { return updates_ < frames_; }
    bool is_key_down(Key key) const override { return key == Key::M && updates_ == mute_at_; }
    bool was_key_pressed(Key key) const override { return is_key_down(key); }
    bool is_right_button_down() const override { return false; }
    std::optional<PointerPosition> pointer() const override { return std::nullopt; }
    Status update(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                  std::uint32_t stride) override {
        ++updates_;
        return real_->update(pixels, width, height, stride);
    }
    void pace() override { real_->pace(); }
    std::uint32_t audio_rate() const override { return real_->audio_rate(); }
    std::size_t queued_audio() const override { return real_->queued_audio(); }
    void queue_audio(std::span<const float> samples) override { real_->queue_audio(samples); }

private:
    std::unique_ptr<FrameWindow> real_;
    int mute_at_, frames_;
    int updates_ = 0;
};

// The demo flight's sound through SDL's disk driver, which writes what the
// speaker would play to a file: the rotor is heard, then M silences it.
TEST(SdlWindowSound, TheFlightIsHeardUntilMuted) {
    test::TempDir dir;
    const std::string heard = dir.file("heard.raw");
    const SystemLibraryLeaksIgnored ignored;
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv audio("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", heard);
    FlightContext context = test::flight_context(kBuiltInRoute, 256, 256, 320, 180);
    context.demo = true;
    std::uint32_t rate = 0;
    WindowFactory factory = [&](const std::string& title, std::uint32_t w, std::uint32_t h)
        -> TextResult<std::unique_ptr<FrameWindow>> {
        auto real = VH_TRY(create_sdl_window(title, w, h));
        rate = real->audio_rate();
        return std::make_unique<MutingWindow>(std::move(real), 60, 120);
    };
    SteadyClock clock;
    ASSERT_TRUE(run_window(context, factory, clock));
    ASSERT_EQ(rate, 48000u);

    std::ifstream in(heard, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    // Two seconds of frames, M after the first: about a second of sound, a
    // tenth of a second queued ahead, then silence. The device plays in
    // real time from the start, silence while nothing is queued yet, so on
    // a loaded machine the sound may begin late: it is looked for anywhere
    // before the last quarter second.
    ASSERT_GT(samples.size(), std::size_t{rate});
    float loudest_first = 0, loudest_last = 0;
    const std::size_t last = samples.size() - rate / 4;
    for (std::size_t i = 0; i < last; ++i) loudest_first = std::max(loudest_first, std::abs(samples[i]));
    for (std::size_t i = last; i < samples.size(); ++i) loudest_last = std::max(loudest_last, std::abs(samples[i]));
    EXPECT_GT(loudest_first, 0.05f) << "the flight is heard";
    EXPECT_EQ(loudest_last, 0.0f) << "muted, the flight is silent";
}

}  // namespace
}  // namespace vh
