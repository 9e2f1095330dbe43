#include "render/overlay.hpp"

#include <algorithm>
#include <cmath>

#include "render/pixel_fill.hpp"
#include "render/text.hpp"

namespace vh {
namespace {

// The colours of the screen panels.
constexpr std::uint32_t kTitleColour = 0x8CAE73;
constexpr std::uint32_t kBodyColour = 0x152529;

}  // namespace

OverlayLayout OverlayLayout::of(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t text_scale,
                                std::size_t lines, std::size_t columns, OverlayPlace place) {
    const std::uint64_t s = text_scale;
    const std::uint64_t w = frame_width;
    const std::uint64_t h = frame_height;
    OverlayLayout o;
    o.line_pitch = 12 * s;
    o.width = 28 * s + 8 * s * columns;
    // Title bar, 8s above the first line, 12s per line, 4s below the last.
    o.height = 2 * s + 8 * s + o.line_pitch * lines + 4 * s;
    const std::uint64_t margin = 8 * s;
    switch (place) {
    case OverlayPlace::Centre:
        o.left = w > o.width ? (w - o.width) / 2 : 0;
        o.top = h > o.height ? (h - o.height) / 2 : 0;
        break;
    case OverlayPlace::TopRight:
        o.left = w > o.width + margin ? w - o.width - margin : 0;
        o.top = margin;
        break;
    case OverlayPlace::BottomLeft:
        o.left = margin;
        o.top = h > o.height + margin ? h - o.height - margin : 0;
        break;
    }
    o.text_left = o.left + 14 * s;
    o.first_text_top = o.top + 10 * s;
    return o;
}

void draw_overlay_panel(Framebuffer& framebuffer, std::uint32_t text_scale, std::span<const std::string_view> lines,
                        OverlayPlace place, std::size_t min_columns) {
    std::size_t columns = min_columns;
    for (std::string_view line : lines) columns = std::max(columns, line.size());
    const OverlayLayout o =
        OverlayLayout::of(framebuffer.width, framebuffer.height, text_scale, lines.size(), columns, place);
    const std::uint64_t w = framebuffer.width;
    const std::uint64_t x0 = std::min(o.left, w);
    const std::uint64_t x1 = std::min(o.left + o.width, w);
    const std::uint64_t y_end = std::min<std::uint64_t>(o.top + o.height, framebuffer.height);
    const std::uint64_t title_end = o.top + 2 * std::uint64_t{text_scale};
    for (std::uint64_t y = o.top; y < y_end && x1 > x0; ++y)
        fill_pixels(framebuffer.pixels.data() + y * w + x0, x1 - x0, y < title_end ? kTitleColour : kBodyColour);
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text(framebuffer, text_position(o.text_left), text_position(o.first_text_top + o.line_pitch * i),
                  text_scale, lines[i]);
}

void append_tenths(TextLine& line, float value) {
    const float tenths = std::round(std::max(value, 0.0f) * 10.0f);
    const auto t = tenths < 1e15f ? static_cast<std::uint64_t>(tenths) : std::uint64_t{0};
    line << t / 10 << "." << t % 10;
}

}  // namespace vh
