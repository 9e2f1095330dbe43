/*
 * Gathers the browser's input between frames and turns each finished picture into bytes for the
 * canvas. The setters write only pending state, and update() moves it into the state that the
 * FrameWindow getters report, so keys and pointer hold still during a frame. Sound collects in a
 * buffer until the page clears it.
 */
#include "web/web_window.hpp"

#include <string_view>

#include "app/key_names.hpp"
#include "core/verify.hpp"

namespace vh {
namespace {

// The usual keyboard key of each Key, by its settings name, in the order
// of the Key enumeration.
constexpr std::array<std::string_view, kKeyCount> kUsualKeys{
    "W", "A", "S", "D", "Up", "Down", "Left", "Right", "Space", "LeftShift", "RightShift",
    "I", "J", "K", "L", "V", "R", "Enter", "Escape",
    "P", "F1", "F3", "F11", "F12", "M", "LeftAlt", "RightAlt",
    "C", "G", "H", "N", "T", "Tab", "PageUp", "PageDown", "Home", "Delete", "Backspace",
    "LeftBracket", "RightBracket", "Minus", "Equals", "KeypadPlus", "KeypadMinus", "F5", "LeftCtrl", "RightCtrl",
};

// The keypad's Enter is Enter too.
constexpr std::uint16_t kKeypadEnter = 88;

}  // namespace

// Position k in the list belongs to the Key of value k, so the list and the enumeration must
// change together.
WebWindow::WebWindow() {
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        const std::optional<std::uint16_t> code = key_code(kUsualKeys[k]);
        VH_VERIFY(code.has_value());
        codes_[k] = *code;
    }
}

void WebWindow::set_key(std::uint16_t code, bool down) {
    if (code >= kCodeCount) return;
    code_down_[code] = down;
    // A release clears only code_down_; the tap stays until update() has seen it.
    if (down) code_tapped_[code] = true;
}

void WebWindow::set_button(Button button, bool down) {
    bool& held = button == Button::Left ? left_held_ : right_held_;
    bool& tapped = button == Button::Left ? left_tapped_ : right_tapped_;
    held = down;
    if (down) tapped = true;
}

void WebWindow::set_pointer(std::optional<PointerPosition> window, std::optional<PointerPosition> picture) {
    pending_pointer_ = window;
    // A picture position is kept only along with a window position.
    pending_picture_pointer_ = window ? picture : std::nullopt;
}

// Steps add up until the next update: 3 and then -1 give 2.
void WebWindow::add_wheel_steps(int steps) { pending_wheel_ += steps; }

// Taps are kept, so a key pressed just before the loss is still seen down once.
void WebWindow::lose_focus() {
    code_down_.fill(false);
    left_held_ = right_held_ = false;
    focus_lost_ = true;
}

void WebWindow::bind_key(Key key, std::uint16_t code) {
    // update() indexes the code arrays with this value unchecked, so a code out of range leaves
    // the earlier binding.
    if (code < kCodeCount) codes_[index(key)] = code;
}

void WebWindow::queue_audio(std::span<const float> samples) { audio_.insert(audio_.end(), samples.begin(), samples.end()); }

// The view points into rgba_ and may dangle once update() resizes it.
std::span<const std::uint8_t> WebWindow::rgba() const {
    return {reinterpret_cast<const std::uint8_t*>(rgba_.data()), rgba_.size() * sizeof(std::uint32_t)};
}

Status WebWindow::update(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                         std::uint32_t stride) {
    // The last row needs only its width, not a full stride: width 4, height 3 and stride 5 need 5
    // * 2 + 4 = 14 pixels. A refusal leaves picture and pending input as they were.
    if (height > 0 && pixels.size() < std::size_t{stride} * (height - 1) + width)
        return std::unexpected("Failed to Update");
    // The canvas takes red, green, blue and alpha bytes in that order: as
    // a little-endian word, alpha on top and red at the bottom.
    rgba_.resize(std::size_t{width} * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint32_t* from = pixels.data() + y * stride;
        std::uint32_t* to = rgba_.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t p = from[x];
            // 0x00112233 becomes 0xFF332211, which lies in memory as 11 22 33 FF.
            to[x] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
        }
    }
    picture_width_ = width;
    picture_height_ = height;

    // The input gathered since the last update.
    was_down_ = down_;
    // A tap already released is down for this update and up in the next.
    for (std::size_t k = 0; k < kKeyCount; ++k) down_[k] = code_down_[codes_[k]] || code_tapped_[codes_[k]];
    down_[index(Key::Enter)] = down_[index(Key::Enter)] || code_down_[kKeypadEnter] || code_tapped_[kKeypadEnter];
    code_tapped_.fill(false);
    // The controller's state is not used up here; it counts until set_gamepad() replaces it.
    if (gamepad_) hold_gamepad_keys(*gamepad_, down_);
    left_down_ = left_held_ || left_tapped_;
    right_down_ = right_held_ || right_tapped_;
    left_tapped_ = right_tapped_ = false;
    pointer_ = pending_pointer_;
    picture_pointer_ = pending_picture_pointer_;
    wheel_steps_ = pending_wheel_;
    pending_wheel_ = 0;
    lost_focus_ = focus_lost_;
    focus_lost_ = false;
    return {};
}

}  // namespace vh
