#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_stats.hpp"
#include "app/player_files.hpp"
#include "app/settings.hpp"
#include "app/sound.hpp"
#include "app/window.hpp"
#include "core/framebuffer.hpp"
#include "render/key_texts.hpp"

namespace vh {

// The player's conveniences around the flight: pause, the help panel, the
// frame statistics, fullscreen, screenshots and sound. Each is switched by a key of its own, so a flight
// that never touches those keys looks and behaves as without them.
class PlayerControls {
public:
    // Screenshots are kept by `files` (none: they cannot be taken); sound
    // is made at `audio_rate` samples per second (0: no sound); a note's
    // lines hold at most `note_columns` characters (overlay_columns).
    PlayerControls(PlayerFiles* files, std::uint32_t audio_rate, std::size_t note_columns);

    // Takes the player's settings: rebound keys and the texts that name
    // them, volume, mute, fullscreen. The settings file's problems and a
    // remembered mute are noted on screen from `now_ns`.
    void apply(const PlayerSetup& setup, FrameWindow& window, std::int64_t now_ns);

    // Reads this frame's keys and focus, and switches the fullscreen.
    // `flight_screen`: the flight is shown (neither the briefing nor the
    // completion screen).
    void read_input(FrameWindow& window, bool flight_screen, std::int64_t now_ns);

    // The flight, the training, the flight clock and the rotor stand still.
    bool paused() const { return paused_; }
    // A restart leaves the pause.
    void resume() { paused_ = false; }
    bool help_shown() const { return help_; }
    bool stats_shown() const { return stats_; }
    bool fullscreen() const { return fullscreen_; }
    bool muted() const { return muted_; }

    // What the last flight step did: a marker was confirmed, the training
    // was completed. Each has its sound.
    void flight_progress(bool marker_confirmed, bool completed);
    // Keeps the window's sound queue filled a little ahead: the rotor turning
    // at `rotor_rate` (radians per second; none while paused) and the
    // helicopter at `speed_fraction` of its top speed.
    void play_sound(FrameWindow& window, float rotor_rate, float speed_fraction);

    // Alt held: Enter switches the fullscreen instead of acting as Enter.
    static bool alt_down(const FrameWindow& window);

    FrameStats& stats() { return frame_stats_; }

    // The HUD's hint lines, naming the keys bound now.
    std::span<const std::string_view> hud_hints() const { return texts_->hud_hints(); }

    // Shows a note of these lines in the bottom-left corner from `now_ns`
    // for `duration_ns`, in place of any note before it. Every note goes
    // through here and is made to fit the frame (fit_note): a long path is
    // shortened in the middle, a long reason wrapped.
    static constexpr std::int64_t kNoteNs = 2'000'000'000;
    void show_note(std::span<const std::string_view> lines, std::int64_t now_ns, std::int64_t duration_ns = kNoteNs);

    // The pause panel, the statistics, the help and a note of the last few
    // seconds, over the finished frame.
    void draw_overlays(Framebuffer& framebuffer, std::uint32_t text_scale, std::int64_t now_ns) const;

    // F12 pressed: saves the frame as drawn, and notes where or why not.
    void take_screenshot(const FrameWindow& window, const Framebuffer& framebuffer, std::int64_t now_ns);

    // Hands the finished frame to the window, whose update gathers the next
    // frame's input, and counts the drawing (since `draw_start_ns`) and the
    // presenting, both read from `stopwatch`, in the frame statistics. The
    // error is the window's.
    Status present(FrameWindow& window, const Framebuffer& framebuffer, Clock& stopwatch, std::int64_t draw_start_ns,
                   std::int64_t now_ns);

    // The flight record could not be written (a full disk): noted at once.
    void record_failed(std::string_view reason, std::int64_t now_ns);

private:
    void show_note(std::string_view first, std::string_view second, std::int64_t now_ns);
    // Hands mute and fullscreen to the settings file; a failure is noted.
    void remember(std::int64_t now_ns);

    PlayerFiles* files_;
    bool fullscreen_ = false;
    bool muted_ = false;
    std::optional<SoundSynth> synth_;
    std::function<Status(bool, bool)> remember_;
    std::optional<KeyTexts> texts_;
    std::size_t note_columns_;
    std::vector<std::string> note_;
    std::vector<std::string_view> note_views_;
    std::optional<std::int64_t> note_until_ns_;
    bool paused_ = false;
    bool help_ = false;
    bool stats_ = false;
    FrameStats frame_stats_;
};

}  // namespace vh
