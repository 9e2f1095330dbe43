/*
 * Paints the briefing or completion panel straight into the framebuffer. Drawing first computes a
 * layout in 64-bit pixels from the frame size and text scale, then clips it to the frame, fills
 * the visible rows and finally writes three lines of text, which must come last because the fill
 * is opaque.
 */
#include "render/panel.hpp"

#include <algorithm>

#include "render/pixel_fill.hpp"
#include "render/text.hpp"

namespace vh {
namespace {

constexpr std::uint32_t kPanelTitleColour = 0x8CAE73;
constexpr std::uint32_t kPanelBodyColour = 0x152529;

}  // namespace

// At scale 2 in a 1280 x 720 frame the panel is 880 x 156 with its corner at (200, 240), and its
// text starts at column 228.
PanelLayout PanelLayout::of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale) {
    const std::uint64_t s = text_scale;
    PanelLayout p;
    p.width = 440 * s;
    p.height = 78 * s;
    // The comparison keeps the unsigned subtraction from wrapping when the panel is wider than the
    // frame.
    p.left = frame_width >= p.width ? (frame_width - p.width) / 2 : 0;
    p.top = frame_height / 3;
    p.title_rows = 2 * s;
    p.text_left = p.left + 14 * s;
    p.text_top = {p.top + 13 * s, p.top + 32 * s, p.top + 51 * s};
    return p;
}

PixelRect PanelLayout::within(std::uint32_t frame_width, std::uint32_t frame_height) const {
    // Limits the value while it is still 64 bits wide, so the narrowing loses nothing; a panel
    // wholly past an edge ends up empty.
    auto clip = [](std::uint64_t v, std::uint32_t limit) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, limit));
    };
    return {clip(left, frame_width), clip(top, frame_height), clip(left + width, frame_width),
            clip(top + height, frame_height)};
}

std::array<TextLine, 3> panel_lines(const TrainingProgress& progress, bool completed) {
    std::array<TextLine, 3> lines;
    if (completed) {
        lines[0] << "MISSAO CONCLUIDA";
        lines[1] << progress.current << "/" << progress.total() << " OBJETIVOS CONFIRMADOS";
        lines[2] << "ENTER: VOLTAR AO BRIEFING";
    } else {
        lines[0] << "TREINAMENTO DE NAVEGACAO";
        lines[1] << progress.total() << " OBJETIVOS  |  SIGA O MARCADOR";
        lines[2] << "ENTER: INICIAR VOO";
    }
    return lines;
}

void draw_panel(Framebuffer& framebuffer, std::uint32_t text_scale, const TrainingProgress& progress,
                bool completed) {
    const std::size_t w = framebuffer.width;
    const PanelLayout p = PanelLayout::of(framebuffer.width, framebuffer.height, text_scale);
    const PixelRect area = p.within(framebuffer.width, framebuffer.height);
    // A 1920 x 1080 frame takes about 8 MB and gets plain fills; 3840 x 2160 is streamed.
    const bool stream = frame_leaves_caches(framebuffer.width, framebuffer.height);
    for (std::uint32_t y = area.top; y < area.bottom && area.right > area.left; ++y) {
        const std::uint32_t colour = y < p.top + p.title_rows ? kPanelTitleColour : kPanelBodyColour;
        std::uint32_t* const row = framebuffer.pixels.data() + y * w + area.left;
        if (stream) {
            stream_pixels(row, area.right - area.left, colour);
        } else {
            fill_pixels(row, area.right - area.left, colour);
        }
    }
    // One fence after the last row is enough for all the streamed fills.
    if (stream) stream_fence();
    const auto lines = panel_lines(progress, completed);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        draw_text(framebuffer, text_position(p.text_left), text_position(p.text_top[i]), text_scale, lines[i].view());
    }
}

}  // namespace vh
