#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/pixel_rect.hpp"
#include "render/shapes.hpp"
#include "world/terrain.hpp"

namespace vh {

// The terrain seen from above, drawn into a rectangle of the frame, and the
// marks drawn over it: a route's legs and circles, a track, the helicopter
// as an arrow, a flag, a start mark, labels.
//
// The map looks down on the world the way the 3D view stands in it: with
// heading h pointing up, +x lies to the right of it, so a turn to the right
// in the view is a turn to the right on the map. North-up (h = 0) puts +z
// at the top and +x on the right; the terrain's rows (z) then run upwards,
// bottom to top. Everything wraps with the terrain: a map wider than the
// world shows it again beside itself, and every mark is drawn wherever one
// of its repeats falls in the rectangle.

// The offset from `from` to `to` the short way round a repeating length,
// in [-length / 2, length / 2).
float shortest_offset(float from, float to, float length);

// How the map colours the ground.
enum class MapShading : std::uint8_t {
    Flat,    // the colour layer as it is
    Relief,  // slopes lit from the top left of a north-up map, so ridges read
};

// The map's colour of every terrain cell, made once from the terrain (a
// few milliseconds for 1024 x 1024 cells) and shared by every map drawn of
// it.
class MapLayer {
public:
    explicit MapLayer(const Terrain& terrain, MapShading shading = MapShading::Relief);

    std::uint32_t width() const { return width_; }
    std::uint32_t depth() const { return depth_; }
    // Cell (column x, row z), both inside the terrain.
    std::uint32_t colour(std::uint32_t x, std::uint32_t z) const { return colours_[std::size_t{z} * width_ + x]; }
    // Row z, `width()` colours.
    const std::uint32_t* row(std::uint32_t z) const { return colours_.data() + std::size_t{z} * width_; }
    // A number of this layer's own, kept by its copies: pictures made from
    // one layer are not taken for another's.
    std::uint64_t id() const { return id_; }

private:
    std::uint64_t id_;
    std::uint32_t width_ = 0;
    std::uint32_t depth_ = 0;
    std::vector<std::uint32_t> colours_;
};

// Where the world lies on the map: `centre` shows at the middle of `area`,
// `scale` pixels per world unit, the heading `up` pointing to the top of the
// frame (0 for north-up, the helicopter's heading for a heading-up map).
// The world repeats every `world_width` units along x and `world_depth`
// along z.
struct MapTransform {
    PixelRect area;
    WorldPoint centre;
    float scale = 1;
    float up = 0;
    float world_width = 1;
    float world_depth = 1;

    // The whole terrain, north-up, as large as fits in `area`, centred.
    static MapTransform fit(const PixelRect& area, std::uint32_t world_width, std::uint32_t world_depth);

    // The frame point of a world position, this one and not a repeat of it
    // (see each_image for the repeats).
    ScreenPoint to_screen(WorldPoint p) const;
    // The world position under a frame point: the inverse of to_screen,
    // not wrapped (wrap it with wrapped()).
    WorldPoint to_world(ScreenPoint s) const;
    // The same position on the terrain: x in [0, world_width), z in
    // [0, world_depth).
    WorldPoint wrapped(WorldPoint p) const;
    // Whether a frame point lies in the area.
    bool contains(ScreenPoint s) const;
    // Whether a map can be drawn by it: a finite centre and turn, a positive
    // scale and world, an area that is not empty.
    bool usable() const;
};

// The frame points of every repeat of `p` that lies within `margin` pixels
// of the area, nearest to the centre first; at most `out.size()` of them.
// Returns how many were written.
std::size_t each_image(const MapTransform& map, WorldPoint p, float margin, std::span<ScreenPoint> out);

// The ground: every pixel of the area (within the frame) gets the colour of
// the cell under its centre.
void draw_map_terrain(Framebuffer& framebuffer, const MapLayer& layer, const MapTransform& map);

// A frame around the area, `thickness` pixels wide, just outside it (cut
// at the frame's edges).
void draw_map_border(Framebuffer& framebuffer, const PixelRect& area, std::uint32_t thickness, std::uint32_t colour);

// Colours of the marks, chosen to stand out from any ground.
inline constexpr std::uint32_t kMapLegColour = 0xFFFFFF;
inline constexpr std::uint32_t kMapCircleColour = 0xC6FF84;       // the objective marker's fill
inline constexpr std::uint32_t kMapCurrentColour = 0xFFD23C;      // the circle to fly to now
inline constexpr std::uint32_t kMapOutlineColour = 0x142129;      // the marker's edge
inline constexpr std::uint32_t kMapHelicopterColour = 0xFF3030;
inline constexpr std::uint32_t kMapStartColour = 0xFF3030;
inline constexpr std::uint32_t kMapFlagColour = 0xFFD23C;
inline constexpr std::uint32_t kMapLabelBackground = 0x142129;
inline constexpr std::uint32_t kMapTrackColour = 0xFF00FF;

// The sizes of the marks, in pixels, for a frame of this height: the same
// share of the frame at 720 rows and at 2160.
struct MapMarkSizes {
    float line = 2;       // legs, tracks, rings
    float arrow = 9;      // the helicopter's half length
    float flag = 12;      // the flag's pole
    float start = 7;      // the start mark's side
    std::uint32_t text_scale = 1;

    static MapMarkSizes for_frame(std::uint32_t frame_height);
};

// A straight line from `a` to `b` as given (not the short way round),
// `thickness` pixels wide, cut at the area.
void draw_map_line(Framebuffer& framebuffer, const MapTransform& map, WorldPoint a, WorldPoint b, float thickness,
                   std::uint32_t colour);

// How a checkpoint's circle is drawn: the one to fly to now stands out.
enum class MapCircle : std::uint8_t { Plain, Highlighted };

// A ring of `radius` world units (a checkpoint's confirmation radius),
// `thickness` pixels wide with a dark edge; a highlighted one is drawn in
// kMapCurrentColour, twice as thick, with its inside tinted.
void draw_map_circle(Framebuffer& framebuffer, const MapTransform& map, WorldPoint centre, float radius,
                     float thickness, MapCircle style);

// One point of a track: where it was and the colour of the line from the
// point before it. `breaks` starts a new line here (a restart).
struct MapTrackPoint {
    float x = 0;
    float z = 0;
    std::uint32_t colour = kMapTrackColour;
    bool breaks = false;
};

// A track: each point joined to the one before it the short way round the
// terrain, as the flight wraps, in the point's colour. A step that starts
// and ends in the pixel the step before it ended in, in its colour, adds
// nothing and is passed over.
void draw_map_track(Framebuffer& framebuffer, const MapTransform& map, std::span<const MapTrackPoint> points,
                    float thickness);

// A track that grows as it is flown and is drawn every frame: its points
// and, for each run of kRun steps, a box of world positions that holds the
// run's line (its points joined the short way from where the run's first
// point lies), so that a frame passes over the runs that lie wholly off
// the map at once, however long the track grows.
class MapTrack {
public:
    static constexpr std::size_t kRun = 64;

    // The world the track wraps in, as the map that draws it repeats.
    MapTrack(float world_width, float world_depth) : world_width_(world_width), world_depth_(world_depth) {}

    void push_back(const MapTrackPoint& point);
    // Takes the last point off (a run's box may stay as large as it was).
    void pop_back();
    void clear();
    void reserve(std::size_t points);

    std::span<const MapTrackPoint> points() const { return points_; }
    std::size_t size() const { return points_.size(); }
    bool empty() const { return points_.empty(); }
    float world_width() const { return world_width_; }
    float world_depth() const { return world_depth_; }

    // The box of run r: the steps into points r * kRun + 1 to (r + 1) * kRun.
    struct Box {
        float x0, z0, x1, z1;
    };
    std::span<const Box> boxes() const { return boxes_; }
    // Each point where its run's line puts it: the run's first point where
    // it lies, each later one the step to it taken the short way from where
    // the point before it was put.
    std::span<const WorldPoint> joined() const { return joined_; }

private:
    float world_width_, world_depth_;
    std::vector<MapTrackPoint> points_;
    std::vector<WorldPoint> joined_;  // each point where its run's line puts it
    std::vector<Box> boxes_;
};

// The same track as the points alone would draw it, passing over the runs
// off the map.
void draw_map_track(Framebuffer& framebuffer, const MapTransform& map, const MapTrack& track, float thickness);

// An arrow pointing along `heading`, `half_length` pixels from its centre
// to its tip, with a dark outline: the helicopter.
void draw_map_arrow(Framebuffer& framebuffer, const MapTransform& map, WorldPoint at, float heading,
                    float half_length, std::uint32_t colour);

// A flag standing on `at`, its pole `height` pixels tall, upright on the
// frame whatever the map's rotation.
void draw_map_flag(Framebuffer& framebuffer, const MapTransform& map, WorldPoint at, float height,
                   std::uint32_t colour);

// A square of `side` pixels centred on `at`, with a dark outline.
void draw_map_start(Framebuffer& framebuffer, const MapTransform& map, WorldPoint at, float side,
                    std::uint32_t colour);

// Text on a dark plate, its left edge `offset` pixels right of `at` and
// centred on it vertically; left out where it would not lie wholly inside
// the area.
void draw_map_label(Framebuffer& framebuffer, const MapTransform& map, WorldPoint at, float offset,
                    std::string_view text, std::uint32_t text_scale);

// A route as both the flight and the route editor show it: the legs from
// the start through every point, each point's circle of `radius` units (the
// one at `current` highlighted) with its number, and the start mark.
struct MapRoute {
    WorldPoint start;
    std::span<const WorldPoint> points;
    std::optional<std::size_t> current;  // highlighted circle, none for no highlight
    float radius = 12;
};
void draw_map_route(Framebuffer& framebuffer, const MapTransform& map, const MapRoute& route,
                    const MapMarkSizes& sizes);

}  // namespace vh
