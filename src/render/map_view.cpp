#include "render/map_view.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/numeric.hpp"
#include "render/colour.hpp"
#include "render/map_ground.hpp"
#include "render/pixel_fill.hpp"
#include "render/text.hpp"

namespace vh {
namespace {

// The last number given to a map layer (the program runs on one thread).
std::uint64_t last_layer_id = 0;

// A map wider than this many repeats of the world shows only this many of
// each mark's repeats around its centre: far more than any map needs.
constexpr std::int64_t kMostRepeats = 8;

// The map's box of world positions, from its four corners, widened by
// `margin` pixels; and whether the transform is one a map can be drawn by.
struct WorldBox {
    float x0, z0, x1, z1;
};

bool usable(const MapTransform& map) { return map.usable(); }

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

// The step from q to p the short way round the terrain, as a track takes it.
// Track points lie on the terrain: one step of wrap is mostly enough.
[[gnu::always_inline]] inline WorldPoint track_step(const MapTrackPoint& q, const MapTrackPoint& p, float w, float d) {
    float dx = p.x - q.x, dz = p.z - q.z;
    dx += dx >= w / 2 ? -w : dx < -w / 2 ? w : 0.0f;
    dz += dz >= d / 2 ? -d : dz < -d / 2 ? d : 0.0f;
    if (!(std::fabs(dx) < w / 2 && std::fabs(dz) < d / 2)) {
        dx = shortest_offset(q.x, p.x, w);
        dz = shortest_offset(q.z, p.z, d);
    }
    return {dx, dz};
}

// Where each point of a run of a track lies on the run's line: the run's
// first point where it lies, every later one the step from the point before
// it, taken the short way, added to where that one was put. A point after
// one that is not a number starts again where it lies. A kept track puts
// its points so as they come, and both draw from the same numbers.
[[gnu::always_inline]] inline WorldPoint joined_after(WorldPoint before, const MapTrackPoint& q,
                                                      const MapTrackPoint& p, float w, float d) {
    const WorldPoint step = track_step(q, p, w, d);
    const WorldPoint after{before.x + step.x, before.z + step.z};
    return std::isfinite(after.x) && std::isfinite(after.z) ? after : WorldPoint{p.x, p.z};
}

// The steps of a track on one map, a run at a time. A track is thousands of
// short steps, a pixel or a few long each, so what a step costs besides its
// pixels is most of what the track costs: a run is drawn at every repeat of
// the world that brings its box near the map, each of its points placed by
// one addition and tested against the map's box of world positions, and a
// step that lies wholly inside the map has its few pixels set directly, in
// fixed point. Anything else is drawn by draw_line, which cuts it at the
// map.
class TrackSteps {
public:
    TrackSteps(Framebuffer& framebuffer, const MapTransform& map, float thickness)
        : fb_(framebuffer),
          map_(map),
          thickness_(thickness),
          view_(world_box(map, thickness + 1)),
          cx_((static_cast<float>(map.area.left) + static_cast<float>(map.area.right)) / 2),
          cy_((static_cast<float>(map.area.top) + static_cast<float>(map.area.bottom)) / 2),
          a_(map.scale * std::cos(map.up)),
          b_(map.scale * std::sin(map.up)),
          width_(std::max<std::int64_t>(1, saturating_cast<std::int64_t>(std::round(thickness)))),
          before_(width_ / 2) {
        const Clip clip = map_clip(framebuffer, map);
        // The pixels a short step may set without a test each: a step's
        // pixels lie between its ends' pixels, give or take one for the
        // rounding, and its width reaches `before_` one way and the rest the
        // other.
        inner_left_ = clip.left + before_ + 1;
        inner_top_ = clip.top + before_ + 1;
        inner_right_ = clip.right - width_ - before_ - 1;
        inner_bottom_ = clip.bottom - width_ - before_ - 1;
    }

    // Whether a box of world positions comes near the map at any repeat.
    bool meets(const MapTrack::Box& b) const {
        return first_repeat(b.x1, view_.x0, map_.world_width) <= last_repeat(b.x0, view_.x1, map_.world_width) &&
               first_repeat(b.z1, view_.z0, map_.world_depth) <= last_repeat(b.z0, view_.z1, map_.world_depth);
    }

    // The steps into points[first] to points[last - 1], the points put on
    // the run's line at joined[0] (points[first - 1]) to joined[last - first];
    // `known`, when given, is a box that holds them all.
    void draw(std::span<const MapTrackPoint> points, std::size_t first, std::size_t last,
              std::span<const WorldPoint> joined, const MapTrack::Box* known) const {
        MapTrack::Box box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
        if (known && std::isfinite(known->x0 + known->x1 + known->z0 + known->z1)) {
            box = *known;
        } else {
            for (const WorldPoint& j : joined)
                box = {std::min(box.x0, j.x), std::min(box.z0, j.z), std::max(box.x1, j.x), std::max(box.z1, j.z)};
        }
        if (!(box.x0 <= box.x1 && box.z0 <= box.z1)) return;
        const auto [i0, i1] = repeat_range(box.x0, box.x1, view_.x0, view_.x1, map_.centre.x - joined[0].x,
                                           map_.world_width);
        const auto [k0, k1] = repeat_range(box.z0, box.z1, view_.z0, view_.z1, map_.centre.z - joined[0].z,
                                           map_.world_depth);
        for (std::int64_t k = k0; k <= k1; ++k)
            for (std::int64_t i = i0; i <= i1; ++i)
                draw_at(points, first, last, joined, static_cast<float>(i) * map_.world_width,
                        static_cast<float>(k) * map_.world_depth);
    }

private:
    // A frame point in 1/65536 of a pixel.
    struct Fixed {
        std::int64_t x, y;
    };
    static constexpr float kOne = 65536.0f;

    // The last position a short step set and its colour and way.
    struct Pixel {
        std::int64_t x, y;
        std::uint32_t colour;
        bool along_x;
    };

    // The first and the last repeat k of [lo, hi] (shifted by k * length)
    // that meets [view_lo, view_hi].
    static std::int64_t first_repeat(float hi, float view_lo, float length) {
        return saturating_cast<std::int64_t>(std::ceil((view_lo - hi) / length));
    }
    static std::int64_t last_repeat(float lo, float view_hi, float length) {
        return saturating_cast<std::int64_t>(std::floor((view_hi - lo) / length));
    }
    // The repeats of [lo, hi] that meet the view, at most kMostRepeats each
    // side of the one that brings the run's first point nearest the centre
    // (`to_centre` from it).
    static std::pair<std::int64_t, std::int64_t> repeat_range(float lo, float hi, float view_lo, float view_hi,
                                                              float to_centre, float length) {
        std::int64_t first = first_repeat(hi, view_lo, length);
        std::int64_t last = last_repeat(lo, view_hi, length);
        if (last - first > 2 * kMostRepeats) {
            const std::int64_t middle = saturating_cast<std::int64_t>(std::round(to_centre / length));
            first = std::max(first, middle - kMostRepeats);
            last = std::min(last, middle + kMostRepeats);
        }
        return {first, last};
    }

    void draw_at(std::span<const MapTrackPoint> points, std::size_t first, std::size_t last,
                 std::span<const WorldPoint> joined, float shift_x, float shift_z) const {
        // The frame point of a joined position: the map's transform with the
        // shift and the centre taken off first.
        const float ox = shift_x - map_.centre.x, oz = shift_z - map_.centre.z;
        const auto screen = [&](WorldPoint j) {
            const float dx = j.x + ox, dz = j.z + oz;
            return ScreenPoint{cx_ + a_ * dx - b_ * dz, cy_ - (b_ * dx + a_ * dz)};
        };
        const auto shifted = [&](WorldPoint j) { return WorldPoint{j.x + shift_x, j.z + shift_z}; };
        Pixel end{std::numeric_limits<std::int64_t>::min(), 0, 0, false};
        WorldPoint from = shifted(joined[0]);
        ScreenPoint from_screen{};
        bool from_placed = false;
        for (std::size_t i = first; i < last; ++i) {
            const WorldPoint j = joined[i - first + 1];
            const WorldPoint to = shifted(j);
            const MapTrackPoint& p = points[i];
            // Both ends numbers, and the step's box meets the map's.
            const bool seen = std::max(from.x, to.x) >= view_.x0 && std::min(from.x, to.x) <= view_.x1 &&
                              std::max(from.z, to.z) >= view_.z0 && std::min(from.z, to.z) <= view_.z1;
            if (seen && !p.breaks) {
                if (!from_placed) from_screen = screen(joined[i - first]);
                const ScreenPoint to_screen = screen(j);
                step(from_screen, to_screen, p.colour, end);
                from_screen = to_screen;
                from_placed = true;
            } else {
                from_placed = false;
                end.x = std::numeric_limits<std::int64_t>::min();
            }
            from = to;
        }
    }

    // A step's line, as draw_line draws it: one position per pixel along
    // its longer axis, each `width_` pixels across. A step that lies wholly
    // inside the map is worked out in fixed point (its ends lie within the
    // map's box of world positions, so within a few frames of the map), the
    // position it shares with the step before it set once.
    void step(ScreenPoint a, ScreenPoint b, std::uint32_t colour, Pixel& end) const {
        // Ends too far off for fixed point go the general way (a map
        // zoomed in beyond any use).
        constexpr float kFar = 1e9f;
        if (!(std::fabs(a.x) < kFar && std::fabs(a.y) < kFar && std::fabs(b.x) < kFar && std::fabs(b.y) < kFar)) {
            end.x = std::numeric_limits<std::int64_t>::min();
            draw_line(fb_, map_.area, a, b, thickness_, colour);
            return;
        }
        const Fixed fa{static_cast<std::int64_t>(a.x * kOne), static_cast<std::int64_t>(a.y * kOne)};
        const Fixed fb{static_cast<std::int64_t>(b.x * kOne), static_cast<std::int64_t>(b.y * kOne)};
        const std::int64_t ax = fa.x >> 16, ay = fa.y >> 16, bx = fb.x >> 16, by = fb.y >> 16;
        const bool continues = ax == end.x && ay == end.y && colour == end.colour;
        if (continues && ax == bx && ay == by) return;
        const std::int64_t dx = fb.x - fa.x, dy = fb.y - fa.y;
        const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        const bool along_x = adx >= ady;
        const std::int64_t count = ((along_x ? adx : ady) + 0xFFFF) >> 16;
        if (count > kShortStep || std::min(ax, bx) < inner_left_ || std::max(ax, bx) > inner_right_ ||
            std::min(ay, by) < inner_top_ || std::max(ay, by) > inner_bottom_) {
            end.x = std::numeric_limits<std::int64_t>::min();
            draw_line(fb_, map_.area, a, b, thickness_, colour);
            return;
        }
        std::uint32_t* const pixels = fb_.pixels.data();
        const auto stride = static_cast<std::int64_t>(fb_.width);
        // Each position `width_` pixels across the step's way.
        const std::int64_t across = along_x ? stride : 1;
        const std::int64_t back = before_ * across;
        const auto set = [&](std::int64_t x, std::int64_t y) {
            std::uint32_t* p = pixels + y * stride + x - back;
            *p = colour;
            for (std::int64_t k = 1; k < width_; ++k) p[k * across] = colour;
        };
        // The ends where they lie (the first where the step before ended,
        // unless it went the other way), the positions between a 1/count of
        // the step apart.
        if (!(continues && along_x == end.along_x)) set(ax, ay);
        if (count > 1) {
            const std::int64_t inverse = kInverse[static_cast<std::size_t>(count)];
            const std::int64_t step_x = (dx * inverse) >> 16, step_y = (dy * inverse) >> 16;
            std::int64_t x = fa.x + step_x, y = fa.y + step_y;
            for (std::int64_t i = 1; i < count; ++i, x += step_x, y += step_y) set(x >> 16, y >> 16);
        }
        if (count > 0) set(bx, by);
        end = {bx, by, colour, along_x};
    }

    // Steps longer than this many pixels (a zoomed-in map's) go the
    // general way, which cuts them at the map first.
    static constexpr std::int64_t kShortStep = 64;
    // 65536 / n.
    static constexpr std::array<std::int64_t, kShortStep + 1> kInverse = [] {
        std::array<std::int64_t, kShortStep + 1> inverse{};
        for (std::size_t n = 1; n < inverse.size(); ++n) inverse[n] = 65536 / static_cast<std::int64_t>(n);
        return inverse;
    }();

    Framebuffer& fb_;
    const MapTransform& map_;
    float thickness_;
    WorldBox view_;
    float cx_, cy_, a_, b_;
    std::int64_t width_, before_;
    std::int64_t inner_left_ = 0, inner_top_ = 0, inner_right_ = 0, inner_bottom_ = 0;
};

// A run's points on its line, worked out from the points alone.
std::size_t join_run(std::span<const MapTrackPoint> points, std::size_t first, std::size_t last, float w, float d,
                     std::span<WorldPoint> out) {
    out[0] = {points[first - 1].x, points[first - 1].z};
    for (std::size_t i = first; i < last; ++i)
        out[i - first + 1] = joined_after(out[i - first], points[i - 1], points[i], w, d);
    return last - first + 1;
}

}  // namespace

float shortest_offset(float from, float to, float length) {
    float d = std::fmod(to - from, length);
    if (d >= length / 2) d -= length;
    if (d < -length / 2) d += length;
    return d;
}

MapLayer::MapLayer(const Terrain& terrain, MapShading shading)
    : id_(++last_layer_id), width_(terrain.width()), depth_(terrain.height()), colours_(std::size_t{width_} * depth_) {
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

bool MapTransform::usable() const {
    return std::isfinite(scale) && scale > 0 && std::isfinite(up) && std::isfinite(centre.x) && std::isfinite(centre.z) &&
           world_width > 0 && world_depth > 0 && !area.empty();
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
    const MapGrid grid(layer, map);
    for (std::int64_t y = clip.top; y < clip.bottom; ++y)
        grid.sample(clip.left - map.area.left, y - map.area.top, static_cast<std::size_t>(clip.right - clip.left),
                    framebuffer.pixels.data() + static_cast<std::size_t>(y) * framebuffer.width +
                        static_cast<std::size_t>(clip.left));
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
    if (clip.empty() || !usable(map) || points.size() < 2 || !std::isfinite(thickness)) return;
    // In the runs a kept track keeps, so that both draw the same.
    const TrackSteps steps(framebuffer, map, thickness);
    std::array<WorldPoint, MapTrack::kRun + 1> joined;
    for (std::size_t first = 1; first < points.size(); first += MapTrack::kRun) {
        const std::size_t last = std::min(first + MapTrack::kRun, points.size());
        const std::size_t n = join_run(points, first, last, map.world_width, map.world_depth, joined);
        steps.draw(points, first, last, std::span(joined).first(n), nullptr);
    }
}

void MapTrack::push_back(const MapTrackPoint& point) {
    const std::size_t n = points_.size();
    // Where the run's line puts the point: the step from the point before
    // it, taken the short way, added to where that one was put. A point
    // after one that is not a number starts again where it lies.
    WorldPoint joined{point.x, point.z};
    if (n > 0) joined = joined_after(joined_.back(), points_.back(), point, world_width_, world_depth_);
    const auto grow = [](Box& box, WorldPoint p) {
        box = {std::min(box.x0, p.x), std::min(box.z0, p.z), std::max(box.x1, p.x), std::max(box.z1, p.z)};
    };
    if (n % kRun != 0) {
        grow(boxes_.back(), joined);
    } else {
        // The first point of a run ends the run before it too, and the new
        // run starts where the point lies.
        if (n > 0) grow(boxes_.back(), joined);
        joined = {point.x, point.z};
        boxes_.push_back({joined.x, joined.z, joined.x, joined.z});
    }
    points_.push_back(point);
    joined_.push_back(joined);
}

void MapTrack::pop_back() {
    if (points_.empty()) return;
    points_.pop_back();
    joined_.pop_back();
    if (points_.size() % kRun == 0) boxes_.pop_back();
}

void MapTrack::clear() {
    points_.clear();
    joined_.clear();
    boxes_.clear();
}

void MapTrack::reserve(std::size_t points) {
    points_.reserve(points);
    joined_.reserve(points);
    boxes_.reserve(points / kRun + 1);
}

void draw_map_track(Framebuffer& framebuffer, const MapTransform& map, const MapTrack& track, float thickness) {
    const Clip clip = map_clip(framebuffer, map);
    if (clip.empty() || !usable(map) || track.size() < 2 || !std::isfinite(thickness)) return;
    if (track.world_width() != map.world_width || track.world_depth() != map.world_depth)
        return draw_map_track(framebuffer, map, track.points(), thickness);
    const TrackSteps steps(framebuffer, map, thickness);
    const std::span<const MapTrackPoint> points = track.points();
    const std::span<const WorldPoint> kept = track.joined();
    std::array<WorldPoint, MapTrack::kRun + 1> joined;
    const std::span<const MapTrack::Box> boxes = track.boxes();
    for (std::size_t r = 0; r < boxes.size(); ++r) {
        const MapTrack::Box& b = boxes[r];
        // A run whose box no repeat of brings near the map draws nothing
        // there; a box that is not a number is drawn the long way.
        const bool finite = std::isfinite(b.x0 + b.x1 + b.z0 + b.z1);
        if (finite && !steps.meets(b)) continue;
        const std::size_t first = r * MapTrack::kRun + 1;
        if (first >= points.size()) break;
        const std::size_t last = std::min(first + MapTrack::kRun, points.size());
        // The points as the track put them, but for the last, which starts
        // the next run where it lies: this run's line goes on to it.
        const std::size_t n = last - first + 1;
        std::copy_n(kept.begin() + static_cast<std::ptrdiff_t>(first - 1), n - 1, joined.begin());
        joined[n - 1] = joined_after(joined[n - 2], points[last - 2], points[last - 1], map.world_width, map.world_depth);
        steps.draw(points, first, last, std::span(joined).first(n), &b);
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
