#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/window.hpp"

namespace vh::test {

// What the user does during one window update: the keys held and the
// mouse. Keys pressed are derived, as the real window does, from two
// consecutive updates.
struct ScriptedInput {
    std::set<Key> held;
    bool right_button = false;
    std::optional<PointerPosition> pointer;
    bool close = false;  // the close box was clicked
    bool focus_lost = false;  // the window lost the keyboard focus
    bool left_button = false;
    int wheel = 0;  // steps turned during this update
    std::optional<PointerPosition> picture_pointer{};  // in the picture's pixels
};

// A window driven by a script: update n delivers the input the script gives
// for n (a function, so a script can wait for what the loop does).
// `on_update` sees every frame handed to the window.
class ScriptedWindow final : public FrameWindow {
public:
    using Script = std::function<ScriptedInput(int update)>;

    struct Record {
        std::string title;
        std::uint32_t width = 0, height = 0;
        std::uint32_t frame_rate = 0;
        int updates = 0;
        int paces = 0;
        bool destroyed = false;
        std::vector<bool> fullscreen_switches;  // each switch asked for: on or off
        std::uint32_t audio_rate = 0;           // set before the run: 0 is no sound device
        std::vector<float> audio;               // every sample queued
        std::vector<std::size_t> audio_by_update;  // the samples queued before each update
        std::vector<std::pair<Key, std::uint16_t>> bindings;  // keys rebound, in order
    };

    ScriptedWindow(Script script, Record& record, std::function<void(int update)> on_update,
                   std::optional<int> fail_at_update)
        : script_(std::move(script)), record_(record), on_update_(std::move(on_update)), fail_at_(fail_at_update) {}

    // A script that plays `inputs` in order, then holds nothing.
    static Script replay(std::vector<ScriptedInput> inputs) {
        return [inputs = std::move(inputs)](int n) {
            return n < static_cast<int>(inputs.size()) ? inputs[static_cast<std::size_t>(n)] : ScriptedInput{};
        };
    }
    ~ScriptedWindow() override { record_.destroyed = true; }

    void set_target_frame_rate(std::uint32_t fps) override { record_.frame_rate = fps; }
    bool is_open() const override { return open_; }
    bool is_key_down(Key key) const override { return current_.held.contains(key); }
    bool was_key_pressed(Key key) const override {
        return current_.held.contains(key) && !previous_.held.contains(key);
    }
    bool is_right_button_down() const override { return current_.right_button; }
    bool is_left_button_down() const override { return current_.left_button; }
    int wheel_steps() const override { return current_.wheel; }
    std::optional<PointerPosition> picture_pointer() const override { return current_.picture_pointer; }
    bool lost_focus() const override { return current_.focus_lost; }
    std::optional<PointerPosition> pointer() const override { return current_.pointer; }

    Status update(std::span<const std::uint32_t>, std::uint32_t, std::uint32_t, std::uint32_t) override {
        const int n = record_.updates++;
        record_.audio_by_update.push_back(record_.audio.size());
        if (on_update_) on_update_(n);
        if (fail_at_ && *fail_at_ == n) return std::unexpected("Failed to Update");
        // The speaker plays one frame's worth of the queue per update.
        const std::size_t played = record_.audio_rate / 60;
        queued_ = queued_ > played ? queued_ - played : 0;
        previous_ = current_;
        current_ = script_(n);
        if (current_.close) open_ = false;
        return {};
    }
    void pace() override { ++record_.paces; }
    void bind_key(Key key, std::uint16_t code) override { record_.bindings.emplace_back(key, code); }
    std::uint32_t audio_rate() const override { return record_.audio_rate; }
    std::size_t queued_audio() const override { return queued_; }
    void queue_audio(std::span<const float> samples) override {
        record_.audio.insert(record_.audio.end(), samples.begin(), samples.end());
        queued_ += samples.size();
    }
    bool set_fullscreen(bool on) override {
        record_.fullscreen_switches.push_back(on);
        return true;
    }

private:
    Script script_;
    Record& record_;
    std::function<void(int)> on_update_;
    std::optional<int> fail_at_;
    ScriptedInput previous_, current_;
    bool open_ = true;
    std::size_t queued_ = 0;
};

// A clock that moves on by a fixed step every time it is read.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(std::int64_t step_ns) : step_(step_ns) {}
    std::int64_t now_ns() override {
        const std::int64_t t = t_;
        t_ += step_;
        return t;
    }

private:
    std::int64_t step_;
    std::int64_t t_ = 1'000'000'000;
};

}  // namespace vh::test
