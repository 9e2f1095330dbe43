#pragma once

#include <array>
#include <cstdint>

#include "core/framebuffer.hpp"
#include "render/hud.hpp"
#include "render/pixel_rect.hpp"
#include "render/text_line.hpp"

namespace vh {

// Where a screen panel goes at scale s. A frame too narrow for the panel
// gets it at its left edge; whatever lies outside the frame is cut off.
struct PanelLayout {
    std::uint64_t left = 0;
    std::uint64_t top = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t title_rows = 0;  // the bar at the top
    std::uint64_t text_left = 0;
    std::array<std::uint64_t, 3> text_top{};

    static PanelLayout of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale);

    // The panel's pixels within the frame, all painted opaque.
    PixelRect within(std::uint32_t frame_width, std::uint32_t frame_height) const;
};

// The three lines of the briefing (completed off) or completion panel.
std::array<TextLine, 3> panel_lines(const TrainingProgress& progress, bool completed);

// The panel as draw_screen_panel draws it, from the training's progress.
void draw_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingProgress& progress,
                bool completed);

}  // namespace vh
