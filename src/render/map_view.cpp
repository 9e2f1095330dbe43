#include "render/map_view.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/numeric.hpp"
#include "render/colour.hpp"
#include "render/pixel_fill.hpp"
#include "render/text.hpp"

namespace vh {
namespace {

// A map wider than this many repeats of the world shows only this many of
// each mark's repeats around its centre: far more than any map needs.
constexpr std::int64_t kMostRepeats = 8;

// The map's box of world positions, from its four corners, widened by
// `margin` pixels; and whether the transform is one a map can be drawn by.
struct WorldBox {
    float x0, z0, x1, z1;
};

bool usable(const MapTransform& map) {
    return std::isfinite(map.scale) && map.scale > 0 && std::isfinite(map.up) && std::isfinite(map.centre.x) &&
           std::isfinite(map.centre.z) && map.world_width > 0 && map.world_depth > 0 && !map.area.empty();
}

WorldBox world_box(const MapTransform& map, float margin) {
    const float l = static_cast<float>(map.area.left) - margin, r = static_cast<float>(map.area.right) + margin;
    const float t = static_cast<float>(map.area.top) - margin, b = static_cast<float>(map.area.bottom) + margin;
    WorldBox box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (const ScreenPoint corner : {ScreenPoint{l, t}, ScreenPoint{r, t}, ScreenPoint{l, b}, ScreenPoint{r, b}}) {
        const WorldPoint w = map.to_world(corner);
        box.x0 = std::min(box.x0, w.x);
        box.z0 = std::min(box.z0, w.z);
        box.x1 = std::max(box.x1, w.x);
        box.z1 = std::max(box.z1, w.z);
    }
    return box;
}

// The repeats k of a span [lo, hi] of one axis (shifted by k * length)
// that meet [view_lo, view_hi].
struct RepeatRange {
    std::int64_t first = 0, last = -1;
};
RepeatRange repeats(float lo, float hi, float view_lo, float view_hi, float length) {
    RepeatRange r{saturating_cast<std::int64_t>(std::ceil((view_lo - hi) / length)),
                  saturating_cast<std::int64_t>(std::floor((view_hi - lo) / length))};
    r.first = std::max(r.first, -kMostRepeats);
    r.last = std::min(r.last, kMostRepeats);
    return r;
}

// The shift that takes p to its repeat nearest the map's centre.
WorldPoint nearest_shift(const MapTransform& map, WorldPoint p) {
    const WorldPoint near{map.centre.x + shortest_offset(map.centre.x, p.x, map.world_width),
                          map.centre.z + shortest_offset(map.centre.z, p.z, map.world_depth)};
    return {near.x - p.x, near.z - p.z};
}

// Calls f(offset) with every shift of the world (whole repeats along x and
// z) that brings the box [a, b] of world positions, taken at its repeat
// nearest the map's centre, within `margin` pixels of the area.
template <class F>
void for_each_repeat(const MapTransform& map, WorldPoint a, WorldPoint b, float margin, F&& f) {
    // The repeat of a nearest the centre, and b moved with it.
    const WorldPoint shift = nearest_shift(map, a);
    const float lo_x = std::min(a.x, b.x) + shift.x, hi_x = std::max(a.x, b.x) + shift.x;
    const float lo_z = std::min(a.z, b.z) + shift.z, hi_z = std::max(a.z, b.z) + shift.z;
    const WorldBox view = world_box(map, margin);
    const RepeatRange rx = repeats(lo_x, hi_x, view.x0, view.x1, map.world_width);
    const RepeatRange rz = repeats(lo_z, hi_z, view.z0, view.z1, map.world_depth);
    for (std::int64_t j = rz.first; j <= rz.last; ++j)
        for (std::int64_t i = rx.first; i <= rx.last; ++i)
            f(WorldPoint{shift.x + static_cast<float>(i) * map.world_width,
                         shift.z + static_cast<float>(j) * map.world_depth});
}

// The map's pixels: its area within the frame.
struct Clip {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};
Clip map_clip(const Framebuffer& fb, const MapTransform& map) {
    return {std::min<std::int64_t>(map.area.left, fb.width), std::min<std::int64_t>(map.area.top, fb.height),
            std::min<std::int64_t>(map.area.right, fb.width), std::min<std::int64_t>(map.area.bottom, fb.height)};
}

// A fixed-point coordinate with 32 bits of fraction, wrapped into a
// repeating length: walking a row of the map is then one addition and one
// comparison per axis and pixel.
std::uint64_t fixed_wrapped(double v, std::uint32_t length) {
    const double l = length;
    double r = std::fmod(v, l);
    if (r < 0) r += l;
    const double f = r * 4294967296.0;
    const std::uint64_t top = (std::uint64_t{length} << 32) - 1;
    return f >= static_cast<double>(top) || !(f >= 0) ? (f >= 0 ? top : 0) : static_cast<std::uint64_t>(f);
}

}  // namespace

float shortest_offset(float from, float to, float length) {
    float d = std::fmod(to - from, length);
    if (d >= length / 2) d -= length;
    if (d < -length / 2) d += length;
    return d;
}

MapLayer::MapLayer(const Terrain& terrain, MapShading shading)
    : width_(terrain.width()), depth_(terrain.height()), colours_(std::size_t{width_} * depth_) {
    const auto& heights = terrain.heights();
    const auto& colours = terrain.colours();
    const auto& palette = terrain.palette();
    for (std::uint32_t z = 0; z < depth_; ++z) {
        for (std::uint32_t x = 0; x < width_; ++x) {
            const std::size_t i = std::size_t{z} * width_ + x;
            std::uint32_t c = palette[colours[i]];
            if (shading == MapShading::Relief) {
                auto h = [&](std::uint32_t cx, std::uint32_t cz) {
                    return static_cast<float>(heights[std::size_t{cz} * width_ + cx]) * kHeightScale;
                };
                const std::uint32_t xl = x == 0 ? width_ - 1 : x - 1, xr = x + 1 == width_ ? 0 : x + 1;
                const std::uint32_t zd = z == 0 ? depth_ - 1 : z - 1, zu = z + 1 == depth_ ? 0 : z + 1;
                // The light comes from -x, +z (the top left of a north-up
                // map): a slope that rises towards +x and falls towards +z
                // faces it.
                const float facing = (h(xr, z) - h(xl, z)) - (h(x, zu) - h(x, zd));
                const float t = std::clamp(facing * 0.15f, -1.0f, 1.0f);
                c = t > 0 ? blend(c, 0xFFFFFF, static_cast<std::uint32_t>(t * 72.0f))
                          : blend(c, 0x000000, static_cast<std::uint32_t>(-t * 110.0f));
            }
            colours_[i] = c;
        }
    }
}

MapTransform MapTransform::fit(const PixelRect& area, std::uint32_t world_width, std::uint32_t world_depth) {
    const float w = static_cast<float>(std::max<std::uint32_t>(world_width, 1));
    const float d = static_cast<float>(std::max<std::uint32_t>(world_depth, 1));
    const float aw = area.empty() ? 0.0f : static_cast<float>(area.right - area.left);
    const float ad = area.empty() ? 0.0f : static_cast<float>(area.bottom - area.top);
    return {.area = area,
            .centre = {w / 2, d / 2},
            .scale = std::min(aw / w, ad / d),
            .up = 0,
            .world_width = w,
            .world_depth = d};
}

ScreenPoint MapTransform::to_screen(WorldPoint p) const {
    const float cx = (static_cast<float>(area.left) + static_cast<float>(area.right)) / 2;
    const float cy = (static_cast<float>(area.top) + static_cast<float>(area.bottom)) / 2;
    const float s = std::sin(up), c = std::cos(up);
    const float dx = p.x - centre.x, dz = p.z - centre.z;
    return {cx + scale * (dx * c - dz * s), cy - scale * (dx * s + dz * c)};
}

WorldPoint MapTransform::to_world(ScreenPoint p) const {
    const float cx = (static_cast<float>(area.left) + static_cast<float>(area.right)) / 2;
    const float cy = (static_cast<float>(area.top) + static_cast<float>(area.bottom)) / 2;
    const float s = std::sin(up), c = std::cos(up);
    const float u = (p.x - cx) / scale, v = (cy - p.y) / scale;
    return {centre.x + u * c + v * s, centre.z - u * s + v * c};
}

WorldPoint MapTransform::wrapped(WorldPoint p) const {
    return {wrap_float(p.x, world_width), wrap_float(p.z, world_depth)};
}

bool MapTransform::contains(ScreenPoint s) const {
    return static_cast<float>(area.left) <= s.x && s.x < static_cast<float>(area.right) &&
           static_cast<float>(area.top) <= s.y && s.y < static_cast<float>(area.bottom);
}

std::size_t each_image(const MapTransform& map, WorldPoint p, float margin, std::span<ScreenPoint> out) {
    if (!usable(map) || !std::isfinite(p.x) || !std::isfinite(p.z)) return 0;
    const auto inside = [&](ScreenPoint s) {
        return static_cast<float>(map.area.left) - margin <= s.x && s.x < static_cast<float>(map.area.right) + margin &&
               static_cast<float>(map.area.top) - margin <= s.y && s.y < static_cast<float>(map.area.bottom) + margin;
    };
    // The repeat nearest the centre first, then the others.
    std::size_t n = 0;
    const auto add = [&](WorldPoint shift) {
        const ScreenPoint s = map.to_screen({p.x + shift.x, p.z + shift.z});
        if (n < out.size() && inside(s)) out[n++] = s;
    };
    const WorldPoint nearest = nearest_shift(map, p);
    add(nearest);
    for_each_repeat(map, p, p, margin, [&](WorldPoint shift) {
        if (shift != nearest) add(shift);
    });
    return n;
}

void draw_map_terrain(Framebuffer& framebuffer, const MapLayer& layer, const MapTransform& map) {
    const Clip clip = map_clip(framebuffer, map);
    if (clip.empty() || !usable(map) || layer.width() == 0 || layer.depth() == 0) return;
    const std::uint32_t w = layer.width(), d = layer.depth();
    const std::uint64_t wrap_x = std::uint64_t{w} << 32, wrap_z = std::uint64_t{d} << 32;
    // One pixel to the right moves the world point by (cos up, -sin up) /
    // scale; one down by (-sin up, -cos up) / scale.
    const double s = std::sin(static_cast<double>(map.up)), c = std::cos(static_cast<double>(map.up));
    const double k = 1.0 / static_cast<double>(map.scale);
    const std::uint64_t step_x = fixed_wrapped(c * k, w), step_z = fixed_wrapped(-s * k, d);
    const double cx = (static_cast<double>(map.area.left) + static_cast<double>(map.area.right)) / 2;
    const double cy = (static_cast<double>(map.area.top) + static_cast<double>(map.area.bottom)) / 2;
    for (std::int64_t y = clip.top; y < clip.bottom; ++y) {
        const double u = (static_cast<double>(clip.left) + 0.5 - cx) * k;
        const double v = (cy - (static_cast<double>(y) + 0.5)) * k;
        std::uint64_t fx = fixed_wrapped(map.centre.x + u * c + v * s, w);
        std::uint64_t fz = fixed_wrapped(map.centre.z - u * s + v * c, d);
        std::uint32_t* row = framebuffer.pixels.data() + static_cast<std::size_t>(y) * framebuffer.width;
        for (std::int64_t x = clip.left; x < clip.right; ++x) {
            row[x] = layer.colour(static_cast<std::uint32_t>(fx >> 32), static_cast<std::uint32_t>(fz >> 32));
            fx += step_x;
            if (fx >= wrap_x) fx -= wrap_x;
            fz += step_z;
            if (fz >= wrap_z) fz -= wrap_z;
        }
    }
}

void draw_map_border(Framebuffer& framebuffer, const PixelRect& area, std::uint32_t thickness, std::uint32_t colour) {
    if (area.empty()) return;
    const PixelRect all = whole_frame(framebuffer);
    const std::int64_t t = thickness;
    const std::int64_t l = area.left, r = area.right, top = area.top, b = area.bottom;
    fill_box(framebuffer, all, l - t, top - t, r + t, top, colour);
    fill_box(framebuffer, all, l - t, b, r + t, b + t, colour);
    fill_box(framebuffer, all, l - t, top, l, b, colour);
    fill_box(framebuffer, all, r, top, r + t, b, colour);
}

MapMarkSizes MapMarkSizes::for_frame(std::uint32_t frame_height) {
    const float u = std::max(1.0f, static_cast<float>(frame_height) / 360.0f);
    return {.line = u,
            .arrow = 5 * u,
            .flag = 7 * u,
            .start = 4 * u,
            .text_scale = std::max<std::uint32_t>(1, frame_height / 720)};
}

void draw_map_line(Framebuffer& framebuffer, const MapTransform& map, WorldPoint a, WorldPoint b, float thickness,
                   std::uint32_t colour) {
    const Clip clip = map_clip(framebuffer, map);
    if (clip.empty() || !usable(map) || !std::isfinite(a.x + a.z + b.x + b.z)) return;
    for_each_repeat(map, a, b, thickness, [&](WorldPoint shift) {
        draw_line(framebuffer, map.area, map.to_screen({a.x + shift.x, a.z + shift.z}),
                  map.to_screen({b.x + shift.x, b.z + shift.z}), thickness, colour);
    });
}

void draw_map_circle(Framebuffer& framebuffer, const MapTransform& map, WorldPoint centre, float radius,
                     float thickness, MapCircle style) {
    const Clip clip = map_clip(framebuffer, map);
    if (clip.empty() || !usable(map) || !std::isfinite(centre.x + centre.z + radius)) return;
    const bool highlighted = style == MapCircle::Highlighted;
    const float half = (highlighted ? 2 * thickness : thickness) / 2;
    const std::uint32_t colour = highlighted ? kMapCurrentColour : kMapCircleColour;
    const float r = radius * map.scale;
    const float reach = r + half + 1;
    std::array<ScreenPoint, 16> images;
    const std::size_t n = each_image(map, centre, reach, images);
    for (std::size_t i = 0; i < n; ++i) {
        const ScreenPoint c = images[i];
        const std::int64_t x0 = std::max(clip.left, pixel_of(c.x - reach)), x1 = std::min(clip.right, pixel_of(c.x + reach) + 1);
        const std::int64_t y0 = std::max(clip.top, pixel_of(c.y - reach)), y1 = std::min(clip.bottom, pixel_of(c.y + reach) + 1);
        for (std::int64_t y = y0; y < y1; ++y) {
            std::uint32_t* row = framebuffer.pixels.data() + static_cast<std::size_t>(y) * framebuffer.width;
            for (std::int64_t x = x0; x < x1; ++x) {
                const float off = std::hypot(static_cast<float>(x) + 0.5f - c.x, static_cast<float>(y) + 0.5f - c.y) - r;
                if (std::fabs(off) <= half) row[x] = colour;
                else if (std::fabs(off) <= half + 1) row[x] = kMapOutlineColour;
                else if (highlighted && off < 0) row[x] = blend(row[x], colour, 72);
            }
        }
    }
}

void draw_map_track(Framebuffer& framebuffer, const MapTransform& map, std::span<const MapTrackPoint> points,
                    float thickness) {
    const Clip clip = map_clip(framebuffer, map);
    if (clip.empty() || !usable(map)) return;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const MapTrackPoint& p = points[i];
        if (p.breaks) continue;
        const WorldPoint a{points[i - 1].x, points[i - 1].z};
        const WorldPoint b{a.x + shortest_offset(a.x, p.x, map.world_width), a.z + shortest_offset(a.z, p.z, map.world_depth)};
        draw_map_line(framebuffer, map, a, b, thickness, p.colour);
    }
}

void draw_map_arrow(Framebuffer& framebuffer, const MapTransform& map, WorldPoint at, float heading,
                    float half_length, std::uint32_t colour) {
    const Clip clip = map_clip(framebuffer, map);
    if (clip.empty() || !usable(map) || !std::isfinite(heading + half_length)) return;
    std::array<ScreenPoint, 16> images;
    const std::size_t n = each_image(map, at, 2 * half_length + 2, images);
    // The heading on the frame: up is `map.up`, clockwise is a turn right.
    for (std::size_t i = 0; i < n; ++i)
        draw_arrow(framebuffer, map.area, images[i], heading - map.up, half_length, colour, kMapOutlineColour);
}

void draw_map_flag(Framebuffer& framebuffer, const MapTransform& map, WorldPoint at, float height,
                   std::uint32_t colour) {
    const Clip clip = map_clip(framebuffer, map);
    if (clip.empty() || !usable(map) || !std::isfinite(height)) return;
    const float pole = std::max(1.0f, height / 7);
    std::array<ScreenPoint, 16> images;
    const std::size_t n = each_image(map, at, height * 1.2f, images);
    for (std::size_t i = 0; i < n; ++i) {
        const ScreenPoint c = images[i];
        const std::int64_t x = pixel_of(c.x), y = pixel_of(c.y);
        const std::int64_t top = pixel_of(c.y - height);
        const std::int64_t w = saturating_cast<std::int64_t>(std::round(pole));
        fill_box(framebuffer, map.area, x - w / 2 - 1, top - 1, x - w / 2 + w + 1, y + 1, kMapOutlineColour);
        const float fx = static_cast<float>(x - w / 2 + w);
        const float ft = static_cast<float>(top);
        const float grow = pole;
        fill_triangle(framebuffer, map.area, {fx, ft - grow}, {fx + 0.65f * height + 2 * grow, ft + 0.25f * height},
                      {fx, ft + 0.5f * height + grow}, kMapOutlineColour);
        fill_triangle(framebuffer, map.area, {fx, ft}, {fx + 0.65f * height, ft + 0.25f * height}, {fx, ft + 0.5f * height},
                      colour);
    }
}

void draw_map_start(Framebuffer& framebuffer, const MapTransform& map, WorldPoint at, float side,
                    std::uint32_t colour) {
    const Clip clip = map_clip(framebuffer, map);
    if (clip.empty() || !usable(map) || !std::isfinite(side)) return;
    std::array<ScreenPoint, 16> images;
    const std::size_t n = each_image(map, at, side, images);
    const std::int64_t s = std::max<std::int64_t>(1, saturating_cast<std::int64_t>(std::round(side)));
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t x0 = pixel_of(images[i].x) - s / 2, y0 = pixel_of(images[i].y) - s / 2;
        fill_box(framebuffer, map.area, x0 - 1, y0 - 1, x0 + s + 1, y0 + s + 1, kMapOutlineColour);
        fill_box(framebuffer, map.area, x0, y0, x0 + s, y0 + s, colour);
    }
}

void draw_map_label(Framebuffer& framebuffer, const MapTransform& map, WorldPoint at, float offset,
                    std::string_view text, std::uint32_t text_scale) {
    const Clip clip = map_clip(framebuffer, map);
    if (clip.empty() || !usable(map) || text_scale == 0 || !std::isfinite(offset)) return;
    const std::int64_t s = text_scale;
    const std::int64_t width = 8 * s * static_cast<std::int64_t>(text.size()) + 2 * s;
    const std::int64_t height = 10 * s;
    std::array<ScreenPoint, 16> images;
    const std::size_t n = each_image(map, at, offset + static_cast<float>(width + height), images);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t left = pixel_of(images[i].x + offset);
        const std::int64_t top = pixel_of(images[i].y) - height / 2;
        if (left < clip.left || top < clip.top || left + width > clip.right || top + height > clip.bottom) continue;
        fill_box(framebuffer, map.area, left, top, left + width, top + height, kMapLabelBackground);
        draw_text(framebuffer, static_cast<std::uint32_t>(left + s), static_cast<std::uint32_t>(top + s), text_scale,
                  text);
    }
}

void draw_map_route(Framebuffer& framebuffer, const MapTransform& map, const MapRoute& route,
                    const MapMarkSizes& sizes) {
    WorldPoint from = route.start;
    for (const WorldPoint& p : route.points) {
        draw_map_line(framebuffer, map, from, p, sizes.line, kMapLegColour);
        from = p;
    }
    for (std::size_t i = 0; i < route.points.size(); ++i) {
        const bool current = route.current && *route.current == i;
        draw_map_circle(framebuffer, map, route.points[i], route.radius, sizes.line,
                        current ? MapCircle::Highlighted : MapCircle::Plain);
    }
    char digits[24];
    for (std::size_t i = 0; i < route.points.size(); ++i) {
        const auto end = std::to_chars(digits, digits + sizeof digits, i + 1).ptr;
        draw_map_label(framebuffer, map, route.points[i], route.radius * map.scale + 2 * sizes.line,
                       std::string_view(digits, static_cast<std::size_t>(end - digits)), sizes.text_scale);
    }
    draw_map_start(framebuffer, map, route.start, sizes.start, kMapStartColour);
}

}  // namespace vh
