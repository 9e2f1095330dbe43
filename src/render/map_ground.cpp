#include "render/map_ground.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace vh {
namespace {

// A coordinate in whole multiples of 2^-32 units, wrapped into a repeating
// length: walking a row of the grid is then one addition and one
// comparison per axis and pixel.
std::uint64_t grid_fixed(double v, std::uint32_t length) {
    const double l = length;
    double r = std::fmod(v, l);
    if (r < 0) r += l;
    const double f = r * 4294967296.0;
    const std::uint64_t top = (std::uint64_t{length} << 32) - 1;
    return f >= static_cast<double>(top) || !(f >= 0) ? (f >= 0 ? top : 0) : static_cast<std::uint64_t>(f);
}

// a + b, both below the wrap, wrapped.
std::uint64_t grid_plus(std::uint64_t a, std::uint64_t b, std::uint64_t wrap) {
    return a >= wrap - b ? a - (wrap - b) : a + b;
}

// n steps, wrapped (n taken round the wrap first, so that nothing overflows).
// The wrap is a whole length, w * 2^32, so a product is wrapped a 32-bit
// half at a time: x mod (w * 2^32) = ((x >> 32) mod w) * 2^32 + (x mod 2^32).
// Every product below fits 64 bits, so no 128-bit arithmetic is needed (the
// browser build has none without the runtime library's division).
std::uint64_t grid_times(std::int64_t n, std::uint64_t step, std::uint64_t wrap) {
    const std::uint64_t turns = n >= 0 ? static_cast<std::uint64_t>(n) % wrap
                                       : (wrap - (static_cast<std::uint64_t>(-(n + 1)) + 1) % wrap) % wrap;
    const std::uint64_t w = wrap >> 32;
    const std::uint64_t step_high = step >> 32, step_low = step & 0xFFFFFFFFu;
    const std::uint64_t turns_high = turns >> 32, turns_low = turns & 0xFFFFFFFFu;
    // turns * step = turns * step_high * 2^32 + turns_high * step_low * 2^32 + turns_low * step_low
    const std::uint64_t a = ((turns % w) * step_high % w) << 32;
    const std::uint64_t b = (turns_high * step_low % w) << 32;
    const std::uint64_t c = turns_low * step_low % wrap;
    return grid_plus(grid_plus(a, b, wrap), c, wrap);
}

// v taken round a repeating whole length, into [0, length).
std::int64_t grid_round(std::int64_t v, std::int64_t length) {
    const std::int64_t r = v % length;
    return r < 0 ? r + length : r;
}

}  // namespace

MapGrid::MapGrid(const MapLayer& layer, const MapTransform& map)
    : layer_(&layer),
      wrap_x_(std::uint64_t{layer.width()} << 32),
      wrap_z_(std::uint64_t{layer.depth()} << 32) {
    // One pixel to the right moves the world point by (cos up, -sin up) /
    // scale; one down by (-sin up, -cos up) / scale.
    const double s = std::sin(static_cast<double>(map.up)), c = std::cos(static_cast<double>(map.up));
    const double k = 1.0 / static_cast<double>(map.scale);
    right_x_ = grid_fixed(c * k, layer.width());
    right_z_ = grid_fixed(-s * k, layer.depth());
    down_x_ = grid_fixed(-s * k, layer.width());
    down_z_ = grid_fixed(-c * k, layer.depth());
    const double cx = (static_cast<double>(map.area.left) + static_cast<double>(map.area.right)) / 2;
    const double cy = (static_cast<double>(map.area.top) + static_cast<double>(map.area.bottom)) / 2;
    const double u = (static_cast<double>(map.area.left) + 0.5 - cx) * k;
    const double v = (cy - (static_cast<double>(map.area.top) + 0.5)) * k;
    origin_x_ = grid_fixed(map.centre.x + u * c + v * s, layer.width());
    origin_z_ = grid_fixed(map.centre.z - u * s + v * c, layer.depth());
}

void MapGrid::sample(std::int64_t i, std::int64_t j, std::size_t count, std::uint32_t* out) const {
    std::uint64_t fx = grid_plus(grid_plus(origin_x_, grid_times(i, right_x_, wrap_x_), wrap_x_),
                                 grid_times(j, down_x_, wrap_x_), wrap_x_);
    std::uint64_t fz = grid_plus(grid_plus(origin_z_, grid_times(i, right_z_, wrap_z_), wrap_z_),
                                 grid_times(j, down_z_, wrap_z_), wrap_z_);
    if (right_z_ == 0) {
        // North up (the usual map): a row of the frame is a row of cells.
        const std::uint32_t* cells = layer_->row(static_cast<std::uint32_t>(fz >> 32));
        for (std::size_t k = 0; k < count; ++k) {
            out[k] = cells[fx >> 32];
            fx += right_x_;
            if (fx >= wrap_x_) fx -= wrap_x_;
        }
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = layer_->colour(static_cast<std::uint32_t>(fx >> 32), static_cast<std::uint32_t>(fz >> 32));
        fx += right_x_;
        if (fx >= wrap_x_) fx -= wrap_x_;
        fz += right_z_;
        if (fz >= wrap_z_) fz -= wrap_z_;
    }
}

void MapGround::start(const MapLayer& layer, const MapTransform& map) {
    layer_ = &layer;
    layer_id_ = layer.id();
    area_ = map.area;
    width_ = map.area.right - map.area.left;
    height_ = map.area.bottom - map.area.top;
    scale_ = map.scale;
    up_ = map.up;
    grid_.emplace(layer, map);
    // Sized once for an area; the same size again allocates nothing.
    picture_.resize(static_cast<std::size_t>(width_ * height_));
    centre_ = map.centre;
    // The centre of the area, on a grid whose pixel (0, 0) is the area's
    // top-left one.
    at_x_ = static_cast<double>(width_) / 2 - 0.5;
    at_y_ = static_cast<double>(height_) / 2 - 0.5;
    // Far from any window, so that the first one is sampled whole.
    left_ = std::numeric_limits<std::int64_t>::min() / 2;
    top_ = std::numeric_limits<std::int64_t>::min() / 2;
}

void MapGround::fill(std::int64_t i, std::int64_t j, std::int64_t count) {
    std::uint32_t* row = picture_.data() + static_cast<std::size_t>(grid_round(j, height_) * width_);
    const std::int64_t column = grid_round(i, width_);
    const std::int64_t first = std::min(count, width_ - column);
    grid_->sample(i, j, static_cast<std::size_t>(first), row + column);
    if (count > first) grid_->sample(i + first, j, static_cast<std::size_t>(count - first), row);
}

MapTransform MapGround::draw(Framebuffer& framebuffer, const MapLayer& layer, const MapTransform& wanted) {
    const std::int64_t clip_left = std::min<std::int64_t>(wanted.area.left, framebuffer.width);
    const std::int64_t clip_top = std::min<std::int64_t>(wanted.area.top, framebuffer.height);
    const std::int64_t clip_right = std::min<std::int64_t>(wanted.area.right, framebuffer.width);
    const std::int64_t clip_bottom = std::min<std::int64_t>(wanted.area.bottom, framebuffer.height);
    if (clip_left >= clip_right || clip_top >= clip_bottom || !wanted.usable() || layer.width() == 0 ||
        layer.depth() == 0)
        return wanted;

    const double turned = std::remainder(static_cast<double>(wanted.up) - static_cast<double>(up_),
                                         2 * std::numbers::pi);
    const bool same = layer_ == &layer && layer_id_ == layer.id() &&
                      area_.right - area_.left == wanted.area.right - wanted.area.left &&
                      area_.bottom - area_.top == wanted.area.bottom - wanted.area.top && scale_ == wanted.scale &&
                      std::fabs(turned) <= kTurnStep;
    MapTransform map = wanted;
    if (!same) {
        start(layer, wanted);
    } else {
        // The centre moved on the grid as the map shows it. Steps across the
        // world's edge are taken the short way; a jump of more than half the
        // world lands on a repeat of the right place, which shows the same.
        map.up = up_;
        const double dx = shortest_offset(centre_.x, wanted.centre.x, wanted.world_width);
        const double dz = shortest_offset(centre_.z, wanted.centre.z, wanted.world_depth);
        const double s = std::sin(static_cast<double>(up_)), c = std::cos(static_cast<double>(up_));
        at_x_ += static_cast<double>(scale_) * (dx * c - dz * s);
        at_y_ -= static_cast<double>(scale_) * (dx * s + dz * c);
        centre_ = wanted.centre;
    }
    // The grid pixel nearest the centre of each pixel of the area.
    const auto left = static_cast<std::int64_t>(std::floor(at_x_ - static_cast<double>(width_) / 2 + 1));
    const auto top = static_cast<std::int64_t>(std::floor(at_y_ - static_cast<double>(height_) / 2 + 1));
    const bool moved_far = left - left_ >= width_ || left_ - left >= width_ || top - top_ >= height_ ||
                           top_ - top >= height_;
    for (std::int64_t j = top; j < top + height_; ++j) {
        if (moved_far || j < top_ || j >= top_ + height_) fill(left, j, width_);
        else if (left < left_) fill(left, j, left_ - left);
        else if (left > left_) fill(left_ + width_, j, left - left_);
    }
    left_ = left;
    top_ = top;

    for (std::int64_t y = clip_top; y < clip_bottom; ++y) {
        const std::uint32_t* row =
            picture_.data() + static_cast<std::size_t>(grid_round(top + y - wanted.area.top, height_) * width_);
        std::uint32_t* out = framebuffer.pixels.data() + static_cast<std::size_t>(y) * framebuffer.width +
                             static_cast<std::size_t>(clip_left);
        const std::int64_t column = grid_round(left + clip_left - wanted.area.left, width_);
        const std::int64_t count = clip_right - clip_left;
        const std::int64_t first = std::min(count, width_ - column);
        std::memcpy(out, row + column, static_cast<std::size_t>(first) * sizeof *out);
        if (count > first) std::memcpy(out + first, row, static_cast<std::size_t>(count - first) * sizeof *out);
    }
    return map;
}

}  // namespace vh
