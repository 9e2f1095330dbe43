#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/gamepad.hpp"
#include "app/window.hpp"

namespace vh {

// The browser's frame window. The page hands it the keys, the mouse and a
// game controller as their events come, between frames; each update takes
// them as the input of the next frame, as a desktop window takes its
// pending events. After a frame the page copies the picture, turned into
// the canvas's byte order, and the sound made during it.
class WebWindow final : public FrameWindow {
public:
    // The sound's rate: the page plays 48,000 mono samples a second, as
    // the desktop does.
    static constexpr std::uint32_t kAudioRate = 48000;
    // USB HID usage codes go up to here (the right GUI key is 231).
    static constexpr std::size_t kCodeCount = 256;

    enum class Button : std::uint8_t { Left, Right };

    // Every key on its usual keyboard key.
    WebWindow();

    // Input from the page. A key or button pressed and released again
    // between two updates is seen down by the next one all the same: a
    // short tap is never lost however slow the frames.
    void set_key(std::uint16_t code, bool down);
    void set_button(Button button, bool down);
    // The pointer in the page's pixels and in the picture's pixels, each
    // none when the pointer is outside that area.
    void set_pointer(std::optional<PointerPosition> window, std::optional<PointerPosition> picture);
    void add_wheel_steps(int steps);
    // The page lost the keyboard focus: it sends no key releases while it
    // is away, so everything held is let go.
    void lose_focus();
    // The first game controller's state, or none.
    void set_gamepad(const std::optional<GamepadReading>& pad) { gamepad_ = pad; }
    // The samples the page has queued and not yet played.
    void set_queued_audio(std::size_t samples) { queued_audio_ = samples; }

    // Output for the page: the last picture shown as RGBA bytes, row by
    // row, and the sound queued since clear_audio().
    std::span<const std::uint8_t> rgba() const;
    std::uint32_t picture_width() const { return picture_width_; }
    std::uint32_t picture_height() const { return picture_height_; }
    std::span<const float> audio() const { return audio_; }
    void clear_audio() { audio_.clear(); }

    // FrameWindow.
    bool is_open() const override { return true; }
    bool is_key_down(Key key) const override { return down_[index(key)]; }
    bool was_key_pressed(Key key) const override { return down_[index(key)] && !was_down_[index(key)]; }
    bool is_right_button_down() const override { return right_down_; }
    bool is_left_button_down() const override { return left_down_; }
    std::optional<PointerPosition> pointer() const override { return pointer_; }
    std::optional<PointerPosition> picture_pointer() const override { return picture_pointer_; }
    int wheel_steps() const override { return wheel_steps_; }
    bool lost_focus() const override { return lost_focus_; }
    void bind_key(Key key, std::uint16_t code) override;
    std::uint32_t audio_rate() const override { return kAudioRate; }
    std::size_t queued_audio() const override { return queued_audio_ + audio_.size(); }
    void queue_audio(std::span<const float> samples) override;
    Status update(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                  std::uint32_t stride) override;

private:
    static std::size_t index(Key key) { return static_cast<std::size_t>(key); }

    // What the page has reported since the last update.
    std::array<bool, kCodeCount> code_down_{};
    std::array<bool, kCodeCount> code_tapped_{};
    bool left_held_ = false, right_held_ = false;
    bool left_tapped_ = false, right_tapped_ = false;
    std::optional<PointerPosition> pending_pointer_, pending_picture_pointer_;
    int pending_wheel_ = 0;
    bool focus_lost_ = false;
    std::optional<GamepadReading> gamepad_;
    std::size_t queued_audio_ = 0;

    // The input as of the last update.
    std::array<std::uint16_t, kKeyCount> codes_{};
    std::array<bool, kKeyCount> down_{};
    std::array<bool, kKeyCount> was_down_{};
    bool left_down_ = false, right_down_ = false;
    std::optional<PointerPosition> pointer_, picture_pointer_;
    int wheel_steps_ = 0;
    bool lost_focus_ = false;

    std::vector<std::uint32_t> rgba_;
    std::uint32_t picture_width_ = 0, picture_height_ = 0;
    std::vector<float> audio_;
};

}  // namespace vh
