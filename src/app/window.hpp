#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/result.hpp"
#include "flight/flight.hpp"

namespace vh {

// The keys the program listens to: the flight keys, the player's
// conveniences (pause, help, frame statistics, fullscreen, screenshot,
// mute), then the keys of the training aids, the replay and the route
// editor.
enum class Key : std::uint8_t {
    W, A, S, D, Up, Down, Left, Right, Space, LeftShift, RightShift,
    I, J, K, L, V, R, Enter, Escape,
    P, F1, F3, F11, F12, M, LeftAlt, RightAlt,
    C, G, H, N, T, Tab, PageUp, PageDown, Home, Delete, Backspace,
    LeftBracket, RightBracket, Minus, Equals, KeypadPlus, KeypadMinus, F5, LeftCtrl, RightCtrl,
};
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::RightCtrl) + 1;

// A window that shows a 32-bit pixel buffer, stretched over its client area
// with the aspect ratio kept and black margins, and reports the input
// gathered by its last update. The flight session is written against this
// interface; the desktop uses SDL2, the tests a scripted window.
class FrameWindow {
public:
    virtual ~FrameWindow() = default;

    // Pacing belongs to a front end that owns its loop (the desktop's sleeps
    // to a frame rate); the session never paces, and a window whose frames
    // are driven from outside (a browser's animation frames) leaves these.
    virtual void set_target_frame_rate(std::uint32_t frames_per_second) { (void)frames_per_second; }
    // Sleeps so that consecutive frames are at least one frame interval apart.
    virtual void pace() {}

    virtual bool is_open() const = 0;
    virtual bool is_key_down(Key key) const = 0;
    // Down at the last update and not at the one before (no auto-repeat).
    virtual bool was_key_pressed(Key key) const = 0;
    virtual bool is_right_button_down() const = 0;
    // The pointer inside the client area, or none when it is outside.
    virtual std::optional<PointerPosition> pointer() const = 0;
    // The left mouse button (clicks and drags on a map).
    virtual bool is_left_button_down() const { return false; }
    // Steps the mouse wheel turned during the last update, away from the
    // player positive.
    virtual int wheel_steps() const { return 0; }
    // The pointer in the picture's own pixels (the framebuffer's, whatever
    // the window's size), or none when it is off the picture: on a margin
    // or outside the window.
    virtual std::optional<PointerPosition> picture_pointer() const { return std::nullopt; }
    // Shows the pixels and processes the pending window messages. The error
    // is the window's short description of the failure.
    virtual Status update(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                          std::uint32_t stride) = 0;

    // Makes the keyboard key with the USB HID usage code `code` (what SDL
    // calls a scancode) act as `key`, in place of its usual key.
    virtual void bind_key(Key key, std::uint16_t code) {
        (void)key;
        (void)code;
    }

    // The keyboard focus left the window during the last update.
    virtual bool lost_focus() const { return false; }
    // Switches between the window and a borderless fullscreen of the
    // desktop's size; false when the switch did not happen.
    virtual bool set_fullscreen(bool on) {
        (void)on;
        return false;
    }

    // Sound: mono samples in [-1, 1] played at audio_rate() per second. A
    // window without a sound device has the rate 0 and ignores samples.
    virtual std::uint32_t audio_rate() const { return 0; }
    // The samples queued and not yet played.
    virtual std::size_t queued_audio() const { return 0; }
    virtual void queue_audio(std::span<const float> samples) { (void)samples; }
};

// A monotonic clock, in nanoseconds from an arbitrary start.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now_ns() = 0;
};

// The system's monotonic clock.
class SteadyClock final : public Clock {
public:
    std::int64_t now_ns() override;
};

// The seconds between two instants: whole seconds plus nanoseconds / 10^9,
// in single precision.
float seconds_between(std::int64_t earlier_ns, std::int64_t later_ns);

}  // namespace vh
