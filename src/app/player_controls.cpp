#include "app/player_controls.hpp"

#include <array>
#include <string_view>

#include "render/overlay.hpp"
#include "render/text_line.hpp"

namespace vh {

void PlayerControls::read_input(const FrameWindow& window, bool flight_screen) {
    if (flight_screen) {
        // Losing the focus pauses; only P goes on.
        if (window.lost_focus()) paused_ = true;
        else if (window.was_key_pressed(Key::P)) paused_ = !paused_;
    }
    if (window.was_key_pressed(Key::F1)) help_ = !help_;
    if (window.was_key_pressed(Key::F3)) stats_ = !stats_;
}

bool PlayerControls::alt_down(const FrameWindow& window) {
    return window.is_key_down(Key::LeftAlt) || window.is_key_down(Key::RightAlt);
}

void PlayerControls::draw_overlays(Framebuffer& framebuffer, std::uint32_t text_scale) const {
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
    if (help_) draw_overlay_panel(framebuffer, text_scale, kHelpLines, OverlayPlace::Centre);
}

}  // namespace vh
