#include "desktop/sdl_window.hpp"

#include "app/gamepad.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "desktop/picture_scaler.hpp"

namespace vh {

const char* video_driver_for(const char* explicit_driver, bool wayland_display, bool runtime_dir, bool x_display) {
    if (explicit_driver != nullptr) return explicit_driver;
    // A session with both displays tries Wayland and falls back to X when the
    // Wayland display cannot be reached. Without XDG_RUNTIME_DIR the Wayland
    // client library cannot find a display and says so on standard error,
    // so Wayland is not tried at all.
    if (wayland_display && runtime_dir) return x_display ? "wayland,x11" : "wayland";
    if (x_display) return "x11";
    return nullptr;
}

namespace {

constexpr const char* kCreateFailed = "Failed to create window";
constexpr const char* kUpdateFailed = "Failed to Update";

constexpr std::array<SDL_Scancode, kKeyCount> kScancodes{
    SDL_SCANCODE_W,     SDL_SCANCODE_A,    SDL_SCANCODE_S,      SDL_SCANCODE_D,      SDL_SCANCODE_UP,
    SDL_SCANCODE_DOWN,  SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,  SDL_SCANCODE_SPACE,  SDL_SCANCODE_LSHIFT,
    SDL_SCANCODE_RSHIFT, SDL_SCANCODE_I,   SDL_SCANCODE_J,      SDL_SCANCODE_K,      SDL_SCANCODE_L,
    SDL_SCANCODE_V,     SDL_SCANCODE_R,    SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE,
    // The player's conveniences.
    SDL_SCANCODE_P,     SDL_SCANCODE_F1,   SDL_SCANCODE_F3,     SDL_SCANCODE_F11,    SDL_SCANCODE_F12,
    SDL_SCANCODE_M,     SDL_SCANCODE_LALT, SDL_SCANCODE_RALT,
    // The training aids, the replay and the route editor.
    SDL_SCANCODE_C,     SDL_SCANCODE_G,    SDL_SCANCODE_H,      SDL_SCANCODE_N,      SDL_SCANCODE_T,
    SDL_SCANCODE_TAB,   SDL_SCANCODE_PAGEUP, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_HOME, SDL_SCANCODE_DELETE,
    SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_MINUS,
    SDL_SCANCODE_EQUALS, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_F5, SDL_SCANCODE_LCTRL,
    SDL_SCANCODE_RCTRL,
};

const char* chosen_video_driver() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0' ? v : nullptr;
    };
    return video_driver_for(set("SDL_VIDEODRIVER"), set("WAYLAND_DISPLAY") != nullptr,
                            set("XDG_RUNTIME_DIR") != nullptr, set("DISPLAY") != nullptr);
}

// Drivers whose windows have pixels of their own that the program can write
// and hand to the display system as they are.
bool shows_own_pixels(const char* driver) {
    if (driver == nullptr) return false;
    const std::string_view name = driver;
    return name == "x11" || name == "offscreen" || name == "dummy";
}

// The sound format the flight makes: mono single-precision samples.
constexpr int kAudioRate = 48000;

// Runs `open` with the standard error stream sent nowhere: a sound library
// that finds no device reports it there in lines of its own, and the
// program's standard error carries only its own error text.
template <typename F>
auto with_stderr_silenced(F open) {
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    auto result = open();
    if (saved >= 0 && null >= 0) ::dup2(saved, STDERR_FILENO);
    if (null >= 0) ::close(null);
    if (saved >= 0) ::close(saved);
    return result;
}

// Scales a stick or trigger axis to [-1, 1].
float axis(SDL_GameController* pad, SDL_GameControllerAxis a) {
    return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.0f;
}

class SdlWindow final : public FrameWindow {
public:
    ~SdlWindow() override {
        if (audio_device_ != 0) SDL_CloseAudioDevice(audio_device_);
        if (gamepad_) SDL_GameControllerClose(gamepad_);
        if (converted_) SDL_FreeSurface(converted_);
        if (window_) SDL_DestroyWindow(window_);
        if (video_started_) SDL_Quit();
    }

    bool open(const char* driver, const std::string& title, std::uint32_t width, std::uint32_t height) {
        SDL_SetMainReady();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        video_started_ = true;
        // The picture is scaled here and written straight into the window's
        // own pixels. Where the display system shares memory with the program
        // (X), SDL would otherwise route the window's pixels through a 3D
        // texture, which costs several copies a frame, and on a display
        // without graphics hardware a whole software 3D pipeline.
        if (shows_own_pixels(SDL_GetCurrentVideoDriver())) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   static_cast<int>(width), static_cast<int>(height), SDL_WINDOW_RESIZABLE);
        if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) return false;
        open_audio();
        // Controllers plugged in now or later arrive as device events.
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        return true;
    }

    void set_target_frame_rate(std::uint32_t fps) override {
        // One frame interval is 1/fps seconds in single precision: 16,666,668 ns at 60.
        const float seconds = fps == 0 ? 0.0f : 1.0f / static_cast<float>(fps);
        interval_ = std::chrono::nanoseconds(std::llround(static_cast<double>(seconds) * 1e9));
    }

    bool is_open() const override { return open_; }
    bool is_key_down(Key key) const override { return down_[static_cast<std::size_t>(key)]; }
    bool was_key_pressed(Key key) const override {
        const auto k = static_cast<std::size_t>(key);
        return down_[k] && !was_down_[k];
    }
    bool is_right_button_down() const override { return right_button_; }
    bool lost_focus() const override { return lost_focus_; }
    void bind_key(Key key, std::uint16_t code) override {
        // SDL's scancodes are the USB HID usage codes.
        if (code < SDL_NUM_SCANCODES) scancodes_[static_cast<std::size_t>(key)] = static_cast<SDL_Scancode>(code);
    }
    std::uint32_t audio_rate() const override { return audio_device_ != 0 ? kAudioRate : 0; }
    std::size_t queued_audio() const override {
        return audio_device_ != 0 ? SDL_GetQueuedAudioSize(audio_device_) / sizeof(float) : 0;
    }
    void queue_audio(std::span<const float> samples) override {
        if (audio_device_ != 0)
            SDL_QueueAudio(audio_device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
    }
    bool set_fullscreen(bool on) override {
        // Borderless at the desktop's size; each frame fits the picture to
        // the window's new size with black margins, as after any resize.
        return SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    }
    std::optional<PointerPosition> pointer() const override { return pointer_; }
    bool is_left_button_down() const override { return left_button_; }
    int wheel_steps() const override { return wheel_steps_; }
    std::optional<PointerPosition> picture_pointer() const override { return picture_pointer_; }

    Status update(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                  std::uint32_t stride) override {
        if (!show(pixels, width, height, stride)) return std::unexpected(kUpdateFailed);
        gather_input();
        return {};
    }

    void pace() override {
        const auto now = std::chrono::steady_clock::now();
        if (last_frame_ && now < *last_frame_ + interval_) std::this_thread::sleep_until(*last_frame_ + interval_);
        last_frame_ = std::chrono::steady_clock::now();
    }

private:
    // No device, or one that does not open, leaves the flight silent.
    void open_audio() {
        // SDL's own log lines (the disk driver announces itself) are not
        // the program's to print.
        SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
        audio_device_ = with_stderr_silenced([] {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_AudioDeviceID{0};
            SDL_AudioSpec want{};
            want.freq = kAudioRate;
            want.format = AUDIO_F32SYS;
            want.channels = 1;
            want.samples = 1024;
            return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        });
        if (audio_device_ != 0) SDL_PauseAudioDevice(audio_device_, 0);
    }

    void gamepad_event(const SDL_Event& event) {
        if (event.type == SDL_CONTROLLERDEVICEADDED && !gamepad_) {
            gamepad_ = SDL_GameControllerOpen(event.cdevice.which);
        } else if (event.type == SDL_CONTROLLERDEVICEREMOVED && gamepad_ &&
                   SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gamepad_)) == event.cdevice.which) {
            SDL_GameControllerClose(gamepad_);
            gamepad_ = nullptr;
            // Another controller still plugged in takes over.
            for (int i = 0; i < SDL_NumJoysticks() && !gamepad_; ++i)
                if (SDL_IsGameController(i)) gamepad_ = SDL_GameControllerOpen(i);
        }
    }

    void hold_gamepad() {
        if (!gamepad_) return;
        GamepadReading pad;
        pad.left_x = axis(gamepad_, SDL_CONTROLLER_AXIS_LEFTX);
        pad.left_y = axis(gamepad_, SDL_CONTROLLER_AXIS_LEFTY);
        pad.right_x = axis(gamepad_, SDL_CONTROLLER_AXIS_RIGHTX);
        pad.right_y = axis(gamepad_, SDL_CONTROLLER_AXIS_RIGHTY);
        pad.left_trigger = axis(gamepad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        pad.right_trigger = axis(gamepad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        pad.a = SDL_GameControllerGetButton(gamepad_, SDL_CONTROLLER_BUTTON_A) != 0;
        pad.y = SDL_GameControllerGetButton(gamepad_, SDL_CONTROLLER_BUTTON_Y) != 0;
        pad.back = SDL_GameControllerGetButton(gamepad_, SDL_CONTROLLER_BUTTON_BACK) != 0;
        pad.start = SDL_GameControllerGetButton(gamepad_, SDL_CONTROLLER_BUTTON_START) != 0;
        hold_gamepad_keys(pad, down_);
    }

    bool show(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
              std::uint32_t stride) {
        if (height > 0 && pixels.size() < std::size_t{stride} * (height - 1) + width) return false;
        // A resize makes a new surface; SDL hands it out here.
        SDL_Surface* screen = SDL_GetWindowSurface(window_);
        if (!screen) return false;
        const ScreenRect to = fit_picture(width, height, static_cast<std::uint32_t>(screen->w),
                                          static_cast<std::uint32_t>(screen->h));
        // Where the picture lies, to tell the pointer's place in it.
        shown_ = to;
        picture_width_ = width;
        picture_height_ = height;
        if (!paint_margins(screen, to)) return false;
        if (to.width > 0 && to.height > 0) {
            scaler_.set_sizes(width, height, to.width, to.height);
            const SDL_PixelFormat& f = *screen->format;
            if (f.BytesPerPixel == 4 && f.Rmask == 0xFF0000 && f.Gmask == 0xFF00 && f.Bmask == 0xFF) {
                // The screen has our layout (with or without alpha): scale
                // straight into it.
                if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return false;
                auto* row = static_cast<std::uint8_t*>(screen->pixels) + std::size_t{to.y} *
                            static_cast<std::size_t>(screen->pitch) + std::size_t{to.x} * 4;
                scaler_.scale(pixels.data(), stride, reinterpret_cast<std::uint32_t*>(row),
                              static_cast<std::size_t>(screen->pitch) / 4, f.Amask);
                if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
            } else if (!show_converted(screen, to, pixels.data(), stride)) {
                return false;
            }
        }
        return SDL_UpdateWindowSurface(window_) == 0;
    }

    // The strips of the window the picture leaves uncovered, in black; the
    // picture's own area is written whole every frame, so it is not cleared.
    static bool paint_margins(SDL_Surface* screen, const ScreenRect& to) {
        const int x = static_cast<int>(to.x), y = static_cast<int>(to.y);
        const int w = static_cast<int>(to.width), h = static_cast<int>(to.height);
        const std::array<SDL_Rect, 4> margins{{
            {0, 0, screen->w, y},
            {0, y + h, screen->w, screen->h - y - h},
            {0, y, x, h},
            {x + w, y, screen->w - x - w, h},
        }};
        const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
        for (const SDL_Rect& m : margins)
            if (m.w > 0 && m.h > 0 && SDL_FillRect(screen, &m, black) != 0) return false;
        return true;
    }

    // A screen of another pixel layout: scale into a picture of ours, which
    // SDL converts as it copies.
    bool show_converted(SDL_Surface* screen, const ScreenRect& to, const std::uint32_t* pixels,
                        std::uint32_t stride) {
        if (!converted_ || static_cast<std::uint32_t>(converted_->w) != to.width ||
            static_cast<std::uint32_t>(converted_->h) != to.height) {
            if (converted_) SDL_FreeSurface(converted_);
            converted_ = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(to.width), static_cast<int>(to.height),
                                                        32, SDL_PIXELFORMAT_RGB888);
            if (!converted_) return false;
        }
        scaler_.scale(pixels, stride, static_cast<std::uint32_t*>(converted_->pixels),
                      static_cast<std::size_t>(converted_->pitch) / 4);
        SDL_Rect target{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.width),
                        static_cast<int>(to.height)};
        return SDL_BlitSurface(converted_, nullptr, screen, &target) == 0;
    }

    void gather_input() {
        SDL_Event event;
        lost_focus_ = false;
        wheel_steps_ = 0;
        // A click quicker than a frame (a touchpad's tap) is down for one
        // update, so that it is seen at all.
        bool left_pressed = false, right_pressed = false;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                left_pressed |= event.button.button == SDL_BUTTON_LEFT;
                right_pressed |= event.button.button == SDL_BUTTON_RIGHT;
            }
            if (event.type == SDL_MOUSEWHEEL)
                wheel_steps_ += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                open_ = false;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) lost_focus_ = true;
            gamepad_event(event);
        }
        was_down_ = down_;
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        for (std::size_t k = 0; k < kKeyCount; ++k) down_[k] = keys[scancodes_[k]] != 0;
        // The keypad's Enter is Enter too.
        down_[static_cast<std::size_t>(Key::Enter)] |= keys[SDL_SCANCODE_KP_ENTER] != 0;
        hold_gamepad();

        int x = 0, y = 0, w = 0, h = 0;
        const Uint32 buttons = SDL_GetMouseState(&x, &y);
        SDL_GetWindowSize(window_, &w, &h);
        right_button_ = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0 || right_pressed;
        left_button_ = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0 || left_pressed;
        if (SDL_GetMouseFocus() == window_ && x >= 0 && y >= 0 && x < w && y < h)
            pointer_ = PointerPosition{static_cast<float>(x), static_cast<float>(y)};
        else
            pointer_.reset();
        picture_pointer_.reset();
        if (pointer_) {
            // The pointer lies inside the window, so x and y are not negative.
            const auto wx = static_cast<std::uint32_t>(x), wy = static_cast<std::uint32_t>(y);
            if (wx >= shown_.x && wy >= shown_.y && wx - shown_.x < shown_.width && wy - shown_.y < shown_.height) {
                // The middle of the window pixel, in the picture's pixels.
                const float px = (static_cast<float>(wx - shown_.x) + 0.5f) * static_cast<float>(picture_width_) /
                                 static_cast<float>(shown_.width);
                const float py = (static_cast<float>(wy - shown_.y) + 0.5f) * static_cast<float>(picture_height_) /
                                 static_cast<float>(shown_.height);
                picture_pointer_ = PointerPosition{px, py};
            }
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Surface* converted_ = nullptr;
    PictureScaler scaler_;
    bool video_started_ = false;
    bool open_ = true;
    bool lost_focus_ = false;
    std::array<SDL_Scancode, kKeyCount> scancodes_ = kScancodes;
    SDL_AudioDeviceID audio_device_ = 0;
    SDL_GameController* gamepad_ = nullptr;
    std::array<bool, kKeyCount> down_{};
    std::array<bool, kKeyCount> was_down_{};
    bool right_button_ = false;
    bool left_button_ = false;
    int wheel_steps_ = 0;
    std::optional<PointerPosition> pointer_;
    ScreenRect shown_;
    std::uint32_t picture_width_ = 0, picture_height_ = 0;
    std::optional<PointerPosition> picture_pointer_;
    std::chrono::nanoseconds interval_{0};
    std::optional<std::chrono::steady_clock::time_point> last_frame_;
};

}  // namespace

TextResult<std::unique_ptr<FrameWindow>> create_sdl_window(const std::string& title, std::uint32_t width,
                                                          std::uint32_t height) {
    const char* driver = chosen_video_driver();
    if (!driver) return std::unexpected(kCreateFailed);
    auto window = std::make_unique<SdlWindow>();
    if (!window->open(driver, title, width, height)) return std::unexpected(kCreateFailed);
    return window;
}

}  // namespace vh
