#include "app/player_controls.hpp"

#include <array>
#include <ctime>
#include <string_view>

#include "app/screenshot.hpp"

#include "render/overlay.hpp"
#include "render/text_line.hpp"

namespace vh {

namespace {

constexpr std::int64_t kNoteNs = 2'000'000'000;
// The sound queued ahead of the speaker: a tenth of a second covers a late
// frame or two and keeps the sound close to the picture.
constexpr std::uint32_t kAudioAheadDivisor = 10;

}  // namespace

PlayerControls::PlayerControls(std::optional<std::filesystem::path> screenshot_folder, std::uint32_t audio_rate)
    : screenshot_folder_(std::move(screenshot_folder)) {
    if (audio_rate > 0) synth_.emplace(audio_rate);
}

void PlayerControls::apply(const PlayerSetup& setup, FrameWindow& window) {
    const Settings& s = setup.settings;
    for (std::size_t a = 0; a < kActionCount; ++a)
        if (s.keys[a]) window.bind_key(kActionBindings[a].key, *s.keys[a]);
    if (synth_) synth_->set_volume(static_cast<float>(s.volume) / 100.0f);
    muted_ = s.muted;
    if (s.fullscreen) fullscreen_ = window.set_fullscreen(true);
    remember_ = setup.remember;
}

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
        show_note(muted_ ? "SOM DESLIGADO" : "SOM LIGADO", "M: LIGAR OU DESLIGAR", now_ns);
        remember(now_ns);
    }
    if (window.was_key_pressed(Key::F11) || (window.was_key_pressed(Key::Enter) && alt_down(window))) {
        if (window.set_fullscreen(!fullscreen_)) {
            fullscreen_ = !fullscreen_;
            remember(now_ns);
        }
    }
}

void PlayerControls::remember(std::int64_t now_ns) {
    if (!remember_) return;
    const Status saved = remember_(muted_, fullscreen_);
    if (!saved) show_note("FALHA AO SALVAR A CONFIGURACAO:", saved.error(), now_ns);
}

void PlayerControls::flight_progress(bool marker_confirmed, bool completed) {
    if (!synth_) return;
    if (completed) synth_->fanfare();
    else if (marker_confirmed) synth_->chime();
}

void PlayerControls::play_sound(FrameWindow& window, float rotor_rate, float speed_fraction) {
    // Muted, nothing is queued: the device plays silence.
    if (!synth_ || muted_) return;
    synth_->set_rotor(paused_ ? 0.0f : rotor_rate, speed_fraction);
    const std::size_t ahead = window.audio_rate() / kAudioAheadDivisor;
    const std::size_t queued = window.queued_audio();
    if (queued < ahead) window.queue_audio(synth_->render(ahead - queued));
}

void PlayerControls::show_note(std::string_view first, std::string_view second, std::int64_t now_ns) {
    note_ = {};
    note_[0] << first;
    note_[1] << second;
    note_until_ns_ = now_ns + kNoteNs;
}

void PlayerControls::take_screenshot(const FrameWindow& window, const Framebuffer& framebuffer, std::int64_t now_ns) {
    if (!window.was_key_pressed(Key::F12)) return;
    if (!screenshot_folder_) {
        show_note("FALHA AO SALVAR A CAPTURA:", "no XDG_DATA_HOME or HOME to put it in", now_ns);
        return;
    }
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    const TextResult<std::string> saved = save_screenshot(framebuffer, *screenshot_folder_, local);
    if (saved) show_note("CAPTURA SALVA EM", *saved, now_ns);
    else show_note("FALHA AO SALVAR A CAPTURA:", saved.error(), now_ns);
}

void PlayerControls::record_failed(std::string_view reason, std::int64_t now_ns) {
    show_note("FALHA AO GRAVAR O REGISTRO:", reason, now_ns);
}

bool PlayerControls::alt_down(const FrameWindow& window) {
    return window.is_key_down(Key::LeftAlt) || window.is_key_down(Key::RightAlt);
}

void PlayerControls::draw_overlays(Framebuffer& framebuffer, std::uint32_t text_scale, std::int64_t now_ns) const {
    if (paused_) draw_overlay_panel(framebuffer, text_scale, kPauseLines, OverlayPlace::Centre);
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
        const std::array<std::string_view, 3> views{lines[0].view(), lines[1].view(), lines[2].view()};
        draw_overlay_panel(framebuffer, text_scale, views, OverlayPlace::TopRight, kStatsColumns);
    }
    if (note_until_ns_ && now_ns < *note_until_ns_) {
        const std::array<std::string_view, 2> views{note_[0].view(), note_[1].view()};
        draw_overlay_panel(framebuffer, text_scale, views, OverlayPlace::BottomLeft);
    }
    if (help_) draw_overlay_panel(framebuffer, text_scale, kHelpLines, OverlayPlace::Centre);
}

}  // namespace vh
