#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vh {

// Where a picture lands in a window: the largest rectangle of the picture's
// aspect ratio that fits, centred; the rest of the window is margin.
struct ScreenRect {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;

    bool operator==(const ScreenRect&) const = default;
};
ScreenRect fit_picture(std::uint32_t picture_width, std::uint32_t picture_height, std::uint32_t window_width,
                       std::uint32_t window_height);

// Resamples 0x00RRGGBB pictures to another size by area: every screen pixel
// is the average of the picture pixels it covers, each weighted by the share
// of it that is covered. A picture shown smaller is filtered rather than
// thinned out; a whole-number enlargement repeats each pixel exactly (sharp,
// like nearest-neighbour); a fractional one blends only the pixels on the
// seams. Equal sizes copy. Its tables are made when the sizes change, so
// showing frame after frame allocates nothing.
class PictureScaler {
public:
    // Prepares for pictures of `from_*` pixels shown as `to_*` pixels.
    void set_sizes(std::uint32_t from_width, std::uint32_t from_height, std::uint32_t to_width,
                   std::uint32_t to_height);

    // Writes the resampled picture; strides are in pixels. `set_bits` is
    // OR-ed into every pixel written (an opaque alpha channel, for screens
    // that have one).
    void scale(const std::uint32_t* from, std::size_t from_stride, std::uint32_t* to, std::size_t to_stride,
               std::uint32_t set_bits = 0);

private:
    // Output pixel i of an axis covers `count[i]` input pixels from
    // `first[i]`, weighted (256 in all) by `weights[i * span ...]`. Every
    // pixel has `span` weights, an even number, the unused ones zero, so
    // every pixel is blended alike, in pairs.
    struct Axis {
        std::uint32_t from = 0, to = 0, span = 0;
        std::vector<std::uint32_t> first;
        std::vector<std::uint32_t> count;
        std::vector<std::uint16_t> weights;
        void set(std::uint32_t from_size, std::uint32_t to_size);
        bool same_taps(std::uint32_t a, std::uint32_t b) const;
    };

    // One output row from row_sums_; kSpan is across_.span, or 0 for any.
    template <std::uint32_t kSpan>
    void blend_row(std::uint32_t* to, std::uint32_t set_bits) const;

    Axis across_;
    Axis down_;
    // The input rows of one output row, weighted and summed, four channels
    // per input pixel, then `across_.span` pixels of zeros that the last
    // pixels' unused weights may reach.
    std::vector<std::int16_t> row_sums_;
};

}  // namespace vh
