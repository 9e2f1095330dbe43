/*
 * Holds the player's switches and carries them out on the window, the sound and the finished
 * frame. read_input changes the pause, mute, help, statistics and fullscreen states, which
 * play_sound and draw_overlays then act on. Messages share a single note, so a newer one replaces
 * the one before it. present feeds the frame statistics that draw_overlays shows, so the figures
 * on screen come from earlier frames.
 */
#include "app/player_controls.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "formats/png_writer.hpp"

#include "render/overlay.hpp"
#include "render/text_line.hpp"

namespace vh {

namespace {

// Long enough to read a problem with the settings file before flying.
constexpr std::int64_t kSettingsNoteNs = 6'000'000'000;
// The sound queued ahead of the speaker: a tenth of a second covers a late
// frame or two and keeps the sound close to the picture.
constexpr std::uint32_t kAudioAheadDivisor = 10;

}  // namespace

PlayerControls::PlayerControls(PlayerFiles* files, std::uint32_t audio_rate, std::size_t note_columns)
    : files_(files), note_columns_(note_columns) {
    // Without a rate there is no synth, and the sound methods return at once.
    if (audio_rate > 0) synth_.emplace(audio_rate);
    // Filled here with the default texts, since the hints and panels read texts_ without testing
    // it, even if apply is not called.
    texts_.emplace();
}

void PlayerControls::apply(const PlayerSetup& setup, FrameWindow& window, std::int64_t now_ns) {
    const Settings& s = setup.settings;
    for (std::size_t a = 0; a < kActionCount; ++a)
        if (s.keys[a]) window.bind_key(kActionBindings[a].key, *s.keys[a]);
    // Rebuilt before the notes below, because the mute hint names a key that the settings may have
    // moved.
    texts_.emplace(key_names(s));
    if (synth_) synth_->set_volume(static_cast<float>(s.volume) / 100.0f);
    muted_ = s.muted;
    // Keeps what the window answered, so a refused switch leaves the state at windowed.
    if (s.fullscreen) fullscreen_ = window.set_fullscreen(true);
    // Nothing in apply calls remember(), so taking the settings over does not write them back.
    remember_ = setup.remember;

    // A player started from the desktop never sees the terminal: what is
    // wrong with the settings file is said on screen too, the first problem
    // and how many more.
    const std::string_view silent = muted_ ? "SOM DESLIGADO" : "";
    // Problems and mute go into one note, as a second note would replace the first. Three warnings
    // show the first one and `+2`.
    if (!setup.warnings.empty()) {
        std::string more;
        if (setup.warnings.size() > 1) more.append("+").append(std::to_string(setup.warnings.size() - 1));
        std::vector<std::string_view> lines{"CONFIGURACAO COM PROBLEMAS:", setup.warnings.front()};
        if (!more.empty()) lines.push_back(more);
        if (!silent.empty()) lines.push_back(silent);
        show_note(lines, now_ns, kSettingsNoteNs);
    } else if (!silent.empty()) {
        // A flight that starts silent says so.
        show_note(silent, texts_->mute_hint(), now_ns);
    }
}

// Pause answers only on the flight screen, and a lost focus wins over P in the same frame. The
// other keys work on any screen and during a pause.
void PlayerControls::read_input(FrameWindow& window, bool flight_screen, std::int64_t now_ns) {
    if (flight_screen) {
        // Losing the focus pauses; only P goes on.
        if (window.lost_focus()) paused_ = true;
        else if (window.was_key_pressed(Key::P)) paused_ = !paused_;
    }
    if (window.was_key_pressed(Key::F1)) help_ = !help_;
    if (window.was_key_pressed(Key::F3)) stats_ = !stats_;
    if (window.was_key_pressed(Key::M)) {
        muted_ = !muted_;
        show_note(muted_ ? "SOM DESLIGADO" : "SOM LIGADO", texts_->mute_hint(), now_ns);
        // Comes after the mute note, so that a failure to save replaces it and is seen.
        remember(now_ns);
    }
    if (window.was_key_pressed(Key::F11) || (window.was_key_pressed(Key::Enter) && alt_down(window))) {
        // The state flips, and is saved, only when the window reports success; otherwise the next
        // press tries the same switch again.
        if (window.set_fullscreen(!fullscreen_)) {
            fullscreen_ = !fullscreen_;
            remember(now_ns);
        }
    }
}

// Hands over both values, whichever of them changed. An empty remember_ means that nothing is to
// be written back.
void PlayerControls::remember(std::int64_t now_ns) {
    if (!remember_) return;
    const Status saved = remember_(muted_, fullscreen_);
    if (!saved) show_note("FALHA AO SALVAR A CONFIGURACAO:", saved.error(), now_ns);
}

void PlayerControls::flight_progress(bool marker_confirmed, bool completed) {
    if (!synth_) return;
    // Completion wins: a marker that also completes the training plays the fanfare without the
    // chime.
    if (completed) synth_->fanfare();
    else if (marker_confirmed) synth_->chime();
}

void PlayerControls::play_sound(FrameWindow& window, float rotor_rate, float speed_fraction) {
    // Muted, nothing is queued: the device plays silence.
    if (!synth_ || muted_) return;
    synth_->set_rotor(paused_ ? 0.0f : rotor_rate, speed_fraction);
    // At 48000 samples per second the target is 4800; with 3000 queued, 1800 more are rendered.
    // The comparison below also keeps the unsigned subtraction from wrapping round when the queue
    // is already longer.
    const std::size_t ahead = window.audio_rate() / kAudioAheadDivisor;
    const std::size_t queued = window.queued_audio();
    if (queued < ahead) window.queue_audio(synth_->render(ahead - queued));
}

void PlayerControls::show_note(std::string_view first, std::string_view second, std::int64_t now_ns) {
    const std::array<std::string_view, 2> lines{first, second};
    show_note(lines, now_ns);
}

void PlayerControls::show_note(std::span<const std::string_view> lines, std::int64_t now_ns,
                               std::int64_t duration_ns) {
    // note_ keeps the fitted lines as its own strings, so callers may pass views of temporaries.
    // note_views_ points into those strings and must be rebuilt each time they change.
    note_ = fit_note(lines, note_columns_);
    note_views_.assign(note_.begin(), note_.end());
    // The end is exclusive: a note of two seconds shown at 5 s is gone from the frame at 7 s.
    note_until_ns_ = now_ns + duration_ns;
}

void PlayerControls::take_screenshot(const FrameWindow& window, const Framebuffer& framebuffer, std::int64_t now_ns) {
    if (!window.was_key_pressed(Key::F12)) return;
    // The lambda gathers a missing store, a failed encoding and a failed save into one result, so
    // that each ends as a note and not as an error of the frame.
    const TextResult<std::string> saved = [&]() -> TextResult<std::string> {
        if (!files_) return std::unexpected("no place to keep it");
        const std::vector<std::uint8_t> png = VH_TRY(encode_png(framebuffer));
        return files_->save_screenshot(png);
    }();
    if (saved) show_note("CAPTURA SALVA EM", *saved, now_ns);
    else show_note("FALHA AO SALVAR A CAPTURA:", saved.error(), now_ns);
}

void PlayerControls::record_failed(std::string_view reason, std::int64_t now_ns) {
    show_note("FALHA AO GRAVAR O REGISTRO:", reason, now_ns);
}

bool PlayerControls::alt_down(const FrameWindow& window) {
    return window.is_key_down(Key::LeftAlt) || window.is_key_down(Key::RightAlt);
}

Status PlayerControls::present(FrameWindow& window, const Framebuffer& framebuffer, Clock& stopwatch,
                               std::int64_t draw_start_ns, std::int64_t now_ns) {
    // One reading ends the drawing and begins the presenting, so no time falls between them: a
    // start at 10 ms, this at 14 and a return at 16 count as 4 and 2.
    const std::int64_t present_start = stopwatch.now_ns();
    const Status updated = window.update(framebuffer.pixels, framebuffer.width, framebuffer.height, framebuffer.width);
    // Counted even when the update failed. now_ns, from the flight's clock, places the frame in
    // its second; the stopwatch gives durations only.
    frame_stats_.add(now_ns, present_start - draw_start_ns, stopwatch.now_ns() - present_start);
    return updated;
}

void PlayerControls::draw_overlays(Framebuffer& framebuffer, std::uint32_t text_scale, std::int64_t now_ns) const {
    if (paused_) draw_overlay_panel(framebuffer, text_scale, texts_->pause(), OverlayPlace::Centre);
    if (stats_) {
        std::array<TextLine, 3> lines;
        lines[0] << "FPS ";
        append_tenths(lines[0], frame_stats_.frames_per_second());
        lines[1] << "DESENHO ";
        append_tenths(lines[1], frame_stats_.draw_ms());
        lines[1] << " MS";
        lines[2] << "TELA ";
        append_tenths(lines[2], frame_stats_.present_ms());
        lines[2] << " MS";
        // The views point into `lines`, which must live until the panel is drawn.
        const std::array<std::string_view, 3> views{lines[0].view(), lines[1].view(), lines[2].view()};
        draw_overlay_panel(framebuffer, text_scale, views, OverlayPlace::TopRight, kStatsColumns);
    }
    if (note_until_ns_ && now_ns < *note_until_ns_)
        draw_overlay_panel(framebuffer, text_scale, note_views_, OverlayPlace::BottomLeft);
    // Drawn last, so that the help lies over the pause panel, which is centred too.
    if (help_) draw_overlay_panel(framebuffer, text_scale, texts_->help(), OverlayPlace::Centre);
}

}  // namespace vh
