#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/framebuffer.hpp"
#include "render/map_view.hpp"

namespace vh {

// A grid of pixels laid on the world for a map's scale and turn: pixel
// (i, j) shows the cell under the world point origin + i * right + j *
// down, where right and down are the steps of one pixel across the frame
// and down it, and pixel (0, 0) is the centre of the top-left pixel of the
// map's area. Positions are whole multiples of 2^-32 units wrapped with the
// terrain, so a pixel's cell depends on (i, j) alone, whichever way the
// rows are walked and wherever a walk starts.
class MapGrid {
public:
    // The grid of `map` over `layer`; `map` must be usable and the layer
    // not empty.
    MapGrid(const MapLayer& layer, const MapTransform& map);

    // The colours of `count` pixels of row j from column i on.
    void sample(std::int64_t i, std::int64_t j, std::size_t count, std::uint32_t* out) const;

private:
    const MapLayer* layer_;
    std::uint64_t wrap_x_, wrap_z_;       // the terrain's size
    std::uint64_t origin_x_, origin_z_;   // pixel (0, 0)
    std::uint64_t right_x_, right_z_;     // one pixel to the right
    std::uint64_t down_x_, down_z_;       // one pixel down
};

// The ground of a map drawn every frame around a moving centre (the flight's
// moving map), kept from one frame to the next. It is a picture of the grid
// of pixels laid on the world when the map was last turned or zoomed, as
// large as the map's area and wrapping round within itself: when the map
// only moves, its ground moves by whole pixels and only the rows and
// columns coming into view are sampled; the rest is a copy of rows. A turn
// by more than kTurnStep, another scale or area size, or a jump of more than
// the area samples it all again. The ground thus stands within half a
// pixel of where draw_map_terrain would put it, and exactly there on the
// frame it is sampled afresh.
class MapGround {
public:
    // A map turned by less than this (radians) keeps its picture's turn.
    static constexpr float kTurnStep = 0.0175f;  // one degree

    // Draws the ground of `wanted` over its area (within the frame) and
    // returns the transform to draw the marks with: `wanted` turned as its
    // ground is (by less than kTurnStep from `wanted`). The layer must stay
    // the same object while it is drawn from; another one starts afresh.
    MapTransform draw(Framebuffer& framebuffer, const MapLayer& layer, const MapTransform& wanted);

    // Forgets the picture: the next frame is sampled afresh.
    void reset() { layer_ = nullptr; }

private:
    void start(const MapLayer& layer, const MapTransform& map);
    // Samples the grid's pixels [i, i + count) of row j into the picture.
    void fill(std::int64_t i, std::int64_t j, std::int64_t count);

    std::vector<std::uint32_t> picture_;  // width_ x height_, pixel (i, j) at (i mod width_, j mod height_)
    const MapLayer* layer_ = nullptr;
    std::uint64_t layer_id_ = 0;
    std::optional<MapGrid> grid_;
    PixelRect area_;
    std::int64_t width_ = 0, height_ = 0;
    float scale_ = 0, up_ = 0;
    WorldPoint centre_;             // the last frame's centre
    double at_x_ = 0, at_y_ = 0;    // where it lies on the grid, in pixels
    std::int64_t left_ = 0, top_ = 0;  // the grid pixel at the area's top-left
};

}  // namespace vh
