/*
 * Checks how WebWindow turns the page's events into the input of a frame, and a frame's output
 * into bytes for the page. Setters such as set_key() and set_pointer() collect what happened, and
 * update() makes it the state that the queries report until the next update. The same call
 * converts the picture to RGBA. Sound goes beside this, gathered by queue_audio() until
 * clear_audio().
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "web/web_window.hpp"

namespace vh {
namespace {

// Its colour does not matter: most tests pass a picture just because update() is also the moment
// at which input is taken in.
std::array<std::uint32_t, 1> g_pixel{};

// An update with a one-pixel picture: the input of the next frame.
void next_frame(WebWindow& w) { ASSERT_TRUE(w.update(g_pixel, 1, 1, 1)); }

TEST(WebWindow, EveryKeyListensToItsUsualKeyboardKey) {
    // The USB HID usage codes that the page sends for each key (and that
    // the desktop's window reads as SDL scancodes).
    const std::array<std::pair<Key, std::uint16_t>, kKeyCount> usual{{
        {Key::W, 26}, {Key::A, 4}, {Key::S, 22}, {Key::D, 7}, {Key::Up, 82}, {Key::Down, 81},
        {Key::Left, 80}, {Key::Right, 79}, {Key::Space, 44}, {Key::LeftShift, 225}, {Key::RightShift, 229},
        {Key::I, 12}, {Key::J, 13}, {Key::K, 14}, {Key::L, 15}, {Key::V, 25}, {Key::R, 21},
        {Key::Enter, 40}, {Key::Escape, 41}, {Key::P, 19}, {Key::F1, 58}, {Key::F3, 60}, {Key::F11, 68},
        {Key::F12, 69}, {Key::M, 16}, {Key::LeftAlt, 226}, {Key::RightAlt, 230}, {Key::C, 6}, {Key::G, 10},
        {Key::H, 11}, {Key::N, 17}, {Key::T, 23}, {Key::Tab, 43}, {Key::PageUp, 75}, {Key::PageDown, 78},
        {Key::Home, 74}, {Key::Delete, 76}, {Key::Backspace, 42}, {Key::LeftBracket, 47},
        {Key::RightBracket, 48}, {Key::Minus, 45}, {Key::Equals, 46}, {Key::KeypadPlus, 87},
        {Key::KeypadMinus, 86}, {Key::F5, 62}, {Key::LeftCtrl, 224}, {Key::RightCtrl, 228},
    }};
    for (const auto& [key, code] : usual) {
        // A new window for each code, so no key of an earlier round is still held. The loop below
        // looks at the whole key range, so a code that moved a second key would fail too.
        WebWindow w;
        w.set_key(code, true);
        next_frame(w);
        for (std::size_t k = 0; k < kKeyCount; ++k)
            EXPECT_EQ(w.is_key_down(static_cast<Key>(k)), static_cast<Key>(k) == key) << "code " << code << ", key " << k;
    }
}

TEST(WebWindow, KeysActOnTheNextFrameAndAPressIsSeenOnce) {
    WebWindow w;
    w.set_key(26, true);
    EXPECT_FALSE(w.is_key_down(Key::W)) << "input waits for the next update";
    next_frame(w);
    EXPECT_TRUE(w.is_key_down(Key::W));
    EXPECT_TRUE(w.was_key_pressed(Key::W));
    next_frame(w);
    EXPECT_TRUE(w.is_key_down(Key::W)) << "held";
    EXPECT_FALSE(w.was_key_pressed(Key::W)) << "no repeat";
    w.set_key(26, false);
    next_frame(w);
    EXPECT_FALSE(w.is_key_down(Key::W));

    // Pressed and released between two frames: down for one frame.
    w.set_key(19, true);
    // Let go before any update has run. The press is kept for the coming frame, or quick taps
    // would be lost between frames.
    w.set_key(19, false);
    next_frame(w);
    EXPECT_TRUE(w.was_key_pressed(Key::P));
    next_frame(w);
    EXPECT_FALSE(w.is_key_down(Key::P));

    // The keypad's Enter is Enter; codes beyond the table are ignored.
    w.set_key(88, true);
    w.set_key(4000, true);
    next_frame(w);
    EXPECT_TRUE(w.was_key_pressed(Key::Enter));
}

TEST(WebWindow, ABoundKeyTakesTheUsualKeysPlace) {
    WebWindow w;
    w.bind_key(Key::P, 18);  // O
    // The old code is pressed first and stays down: it no longer reaches Key::P, and the bound
    // code works beside it.
    w.set_key(19, true);     // P
    next_frame(w);
    EXPECT_FALSE(w.is_key_down(Key::P));
    w.set_key(18, true);
    next_frame(w);
    EXPECT_TRUE(w.was_key_pressed(Key::P));
}

TEST(WebWindow, LosingTheFocusLetsGoOfEverythingHeld) {
    WebWindow w;
    w.set_key(44, true);
    w.set_button(WebWindow::Button::Right, true);
    next_frame(w);
    ASSERT_TRUE(w.is_key_down(Key::Space));
    EXPECT_FALSE(w.lost_focus());
    // Browsers send key releases to whatever has the focus, so the page can miss them. Without
    // this, Space would stay down after the player had let it go.
    w.lose_focus();
    next_frame(w);
    EXPECT_TRUE(w.lost_focus());
    EXPECT_FALSE(w.is_key_down(Key::Space));
    EXPECT_FALSE(w.is_right_button_down());
    next_frame(w);
    EXPECT_FALSE(w.lost_focus()) << "reported once";
}

TEST(WebWindow, MouseButtonsPointerAndWheel) {
    WebWindow w;
    // A click between two frames is seen; a held button stays down.
    w.set_button(WebWindow::Button::Left, true);
    w.set_button(WebWindow::Button::Left, false);
    w.set_button(WebWindow::Button::Right, true);
    w.set_pointer(PointerPosition{10, 20}, PointerPosition{30, 40});
    w.add_wheel_steps(2);
    // Steps add up until the update: 2 - 1 = 1.
    w.add_wheel_steps(-1);
    next_frame(w);
    EXPECT_TRUE(w.is_left_button_down());
    EXPECT_TRUE(w.is_right_button_down());
    ASSERT_TRUE(w.pointer());
    EXPECT_EQ(w.pointer()->x, 10);
    EXPECT_EQ(w.pointer()->y, 20);
    ASSERT_TRUE(w.picture_pointer());
    EXPECT_EQ(w.picture_pointer()->x, 30);
    EXPECT_EQ(w.picture_pointer()->y, 40);
    EXPECT_EQ(w.wheel_steps(), 1);

    // On a margin: in the page, off the picture; then out of the page.
    w.set_pointer(PointerPosition{1, 2}, std::nullopt);
    next_frame(w);
    EXPECT_FALSE(w.is_left_button_down());
    // The right button has had no release, so it stays down, while the left click lasted its one
    // frame.
    EXPECT_TRUE(w.is_right_button_down());
    EXPECT_TRUE(w.pointer());
    EXPECT_FALSE(w.picture_pointer());
    EXPECT_EQ(w.wheel_steps(), 0) << "steps are those since the last update";
    w.set_pointer(std::nullopt, PointerPosition{3, 4});
    next_frame(w);
    EXPECT_FALSE(w.pointer());
    EXPECT_FALSE(w.picture_pointer()) << "no picture position for a pointer outside the page";
}

TEST(WebWindow, AGamepadHoldsTheKeysItStandsFor) {
    WebWindow w;
    GamepadReading pad;
    pad.left_y = -0.9f;     // stick up: forward
    pad.right_trigger = 1;  // climb
    pad.start = true;       // pause
    w.set_gamepad(pad);
    next_frame(w);
    EXPECT_TRUE(w.is_key_down(Key::W));
    EXPECT_TRUE(w.is_key_down(Key::Space));
    EXPECT_TRUE(w.was_key_pressed(Key::P));
    // Stick up is a negative value; the key for the opposite direction must not be held with it.
    EXPECT_FALSE(w.is_key_down(Key::S));
    // No reading stands for no gamepad, and the keys it held are let go without a release of their
    // own.
    w.set_gamepad(std::nullopt);
    next_frame(w);
    EXPECT_FALSE(w.is_key_down(Key::W));
}

TEST(WebWindow, ThePictureGoesToTheCanvasAsRgbaBytes) {
    WebWindow w;
    // Two rows of three pixels, four pixels apart; the fourth is not shown.
    const std::vector<std::uint32_t> pixels{0x112233, 0xFF0000, 0x00FF00, 0xDEAD,
                                            0x0000FF, 0xABCDEF, 0x000000, 0xBEEF};
    // Rows start four entries apart, so the second begins at index 4 and its middle pixel,
    // 0xABCDEF, is at 4 + 1 = 5. The entries 0xDEAD and 0xBEEF must not reach the canvas.
    ASSERT_TRUE(w.update(pixels, 3, 2, 4));
    EXPECT_EQ(w.picture_width(), 3u);
    EXPECT_EQ(w.picture_height(), 2u);
    // Red comes first: 0x112233 gives 0x11, 0x22, 0x33 and then an alpha of 255. The rows are
    // packed, 3 * 2 * 4 = 24 bytes.
    const std::vector<std::uint8_t> expected{0x11, 0x22, 0x33, 255, 0xFF, 0, 0, 255, 0, 0xFF, 0, 255,
                                             0, 0, 0xFF, 255, 0xAB, 0xCD, 0xEF, 255, 0, 0, 0, 255};
    const auto rgba = w.rgba();
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.end()), expected);

    // The second row needs indices 4 to 6, but 6 entries end at index 5, so update() has to refuse
    // the picture.
    const std::vector<std::uint32_t> short_of_a_row(4 + 2);
    EXPECT_EQ(w.update(short_of_a_row, 3, 2, 4).error(), "Failed to Update");
}

TEST(WebWindow, SoundQueuedCountsWhatThePageHoldsAndThisFramesSamples) {
    WebWindow w;
    EXPECT_EQ(w.audio_rate(), 48000u);
    // What the page still has to play; it adds to the count but not to audio().
    w.set_queued_audio(100);
    EXPECT_EQ(w.queued_audio(), 100u);
    const std::vector<float> samples(30, 0.5f);
    w.queue_audio(samples);
    w.queue_audio(samples);
    // 100 held by the page and 2 * 30 queued here make 160, while audio() has the 60 new samples.
    EXPECT_EQ(w.queued_audio(), 160u);
    EXPECT_EQ(w.audio().size(), 60u);
    w.clear_audio();
    EXPECT_TRUE(w.audio().empty());
}

}  // namespace
}  // namespace vh
