/*
 * Checks how a picture is fitted into a window and how its pixels are resized to a given size. The
 * expected values are worked out from geometry: each output pixel covers a stretch of input
 * columns and rows, and its colour must follow from the pixels in that stretch. Most tests build a
 * source with random_image, pass it through scaled and compare the result pixel by pixel. The
 * random sources use fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "desktop/picture_scaler.hpp"

namespace vh {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScreenRect and outside the unnamed one. With it a failed comparison shows readable rectangles
// instead of raw bytes.
void PrintTo(const ScreenRect& r, std::ostream* os) {
    *os << r.width << 'x' << r.height << " at " << r.x << ',' << r.y;
}

namespace {

struct ScalerImage {
    std::uint32_t width = 0, height = 0;
    // Counted in pixels, not bytes. It may exceed the width, and the surplus at the end of each
    // row is padding.
    std::size_t stride = 0;
    std::vector<std::uint32_t> pixels;

    // A stride of 0 means rows without padding. The members must stay declared in this order,
    // since pixels is sized from the stride set just before it. The fill value marks pixels that
    // nothing has written.
    ScalerImage(std::uint32_t w, std::uint32_t h, std::size_t s = 0)
        : width(w), height(h), stride(s ? s : w), pixels(stride * h, 0xDEAD00) {}
    // There is no check against the width, so an x from width up to stride - 1 reads the row's
    // padding.
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[y * stride + x]; }
    std::uint32_t& at(std::uint32_t x, std::uint32_t y) { return pixels[y * stride + x]; }
};

// Fills only the visible width and leaves the fill value in the padding. The mask keeps the top
// byte zero, so a top byte set in a result cannot have come from the source.
ScalerImage random_image(std::uint32_t w, std::uint32_t h, std::uint64_t seed, std::size_t stride = 0) {
    ScalerImage p(w, h, stride);
    std::mt19937_64 rng(seed);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) p.at(x, y) = static_cast<std::uint32_t>(rng()) & 0xFFFFFF;
    return p;
}

// Uses a new scaler for each call, so nothing is carried from one pair of sizes to the next. The
// sizes are set before scaling, as scale itself is given only pointers, strides and the bits to
// set.
ScalerImage scaled(const ScalerImage& from, std::uint32_t w, std::uint32_t h, std::uint32_t set_bits = 0) {
    ScalerImage to(w, h, w + 3);  // a stride wider than the picture, as a screen's may be
    PictureScaler scaler;
    scaler.set_sizes(from.width, from.height, w, h);
    scaler.scale(from.pixels.data(), from.stride, to.pixels.data(), to.stride, set_bits);
    return to;
}

// The shift binds tighter than the mask, so channel 0 is the lowest byte: channel(0x7F3AC1, 1) is
// 0x3A.
std::uint32_t channel(std::uint32_t pixel, int c) { return pixel >> (8 * c) & 0xFF; }

// The picture takes the largest size that fits, and the space left over is halved, rounding down.
// In the 1000 x 1000 window the height is 563, and (1000 - 563) / 2 = 218.5 gives a y of 218. In
// the window one pixel wide the height of 0.5625 rounds to 1, so the picture does not vanish.
TEST(FitPicture, KeepsTheAspectRatioCentred) {
    struct Case {
        std::uint32_t pw, ph, ww, wh;
        ScreenRect expected;
    } cases[] = {
        {1280, 720, 1280, 720, {0, 0, 1280, 720}},
        {3840, 2160, 1280, 720, {0, 0, 1280, 720}},
        {1280, 720, 1600, 1200, {0, 150, 1600, 900}},    // taller window: bars above and below
        {1280, 720, 2000, 720, {360, 0, 1280, 720}},      // wider window: bars left and right
        {1280, 720, 1000, 1000, {0, 218, 1000, 563}},    // 562.5 rounds to 563
        {640, 480, 1280, 720, {160, 0, 960, 720}},
        {1280, 720, 0, 0, {0, 0, 0, 0}},                  // a minimised window
        {1280, 720, 1, 1000, {0, 499, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fit_picture(c.pw, c.ph, c.ww, c.wh), c.expected) << c.pw << 'x' << c.ph << " in " << c.ww << 'x'
                                                                   << c.wh;
}

TEST(PictureScaler, SameSizeCopiesExactly) {
    const ScalerImage from = random_image(37, 11, 1, 40);
    const ScalerImage to = scaled(from, 37, 11);
    for (std::uint32_t y = 0; y < 11; ++y)
        for (std::uint32_t x = 0; x < 37; ++x) ASSERT_EQ(to.at(x, y), from.at(x, y)) << x << ',' << y;
    // Nothing beyond the picture's width is written.
    EXPECT_EQ(to.at(37, 0), 0xDEAD00u);
}

TEST(PictureScaler, WholeNumberEnlargementRepeatsEachPixel) {
    const ScalerImage from = random_image(23, 13, 2);
    // Unequal factors such as 2 x 3 and 1 x 4 would expose a scaler that mixes up its axes.
    struct Case {
        std::uint32_t kx, ky;
    } cases[] = {{2, 2}, {3, 3}, {2, 3}, {1, 4}};
    for (const Case& c : cases) {
        const ScalerImage to = scaled(from, 23 * c.kx, 13 * c.ky);
        for (std::uint32_t y = 0; y < to.height; ++y)
            for (std::uint32_t x = 0; x < to.width; ++x)
                ASSERT_EQ(to.at(x, y), from.at(x / c.kx, y / c.ky)) << c.kx << 'x' << c.ky << " at " << x << ','
                                                                    << y;
    }
}

// A picture shown at a third of its size: each screen pixel is the mean of
// its 3 x 3 block, not one pixel of it. The weights are whole 256ths
// (85, 86, 85 for a third), so the mean is met within a level and a half.
TEST(PictureScaler, ReductionAveragesTheCoveredPixels) {
    const ScalerImage from = random_image(3 * 41, 3 * 17, 3);
    const ScalerImage to = scaled(from, 41, 17);
    for (std::uint32_t y = 0; y < 17; ++y) {
        for (std::uint32_t x = 0; x < 41; ++x) {
            for (int c = 0; c < 3; ++c) {
                std::uint32_t sum = 0;
                for (std::uint32_t j = 0; j < 3; ++j)
                    for (std::uint32_t i = 0; i < 3; ++i) sum += channel(from.at(3 * x + i, 3 * y + j), c);
                const double mean = sum / 9.0;
                ASSERT_NEAR(channel(to.at(x, y), c), mean, 1.5) << x << ',' << y << " channel " << c;
            }
            // With no bits to set, the blending must not carry anything into the top byte.
            ASSERT_EQ(to.at(x, y) >> 24, 0u);
        }
    }

    // The finest pattern there is, a one-pixel checkerboard, becomes grey.
    ScalerImage checker(3840, 2160);
    // A 3 x 3 block holds four or five white pixels, so its mean is about 113.3 or 141.7. Both are
    // some 14.2 from 127.5, and the tolerance of 16 leaves a little for the rounded weights.
    // Taking a single pixel would give 0 or 255 and fail.
    for (std::uint32_t y = 0; y < checker.height; ++y)
        for (std::uint32_t x = 0; x < checker.width; ++x) checker.at(x, y) = (x + y) % 2 ? 0xFFFFFF : 0;
    const ScalerImage shown = scaled(checker, 1280, 720);
    for (std::uint32_t y = 0; y < 720; ++y)
        for (std::uint32_t x = 0; x < 1280; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(channel(shown.at(x, y), c), 127.5, 16.0) << x << ',' << y;
}

// At any pair of sizes, every screen pixel lies between the darkest and the
// brightest picture pixels it covers (channel by channel), equals the one
// picture pixel it lies wholly inside, and a flat picture stays flat.
TEST(PictureScaler, AnySizeBlendsOnlyTheCoveredPixels) {
    struct Case {
        std::uint32_t fw, fh, tw, th;
    } cases[] = {{1280, 720, 1600, 900}, {1280, 720, 997, 561}, {64, 48, 301, 17}, {300, 200, 7, 5},
                 {5, 3, 1, 1},           {1, 1, 9, 4},          {17, 9, 17, 40}};
    for (const Case& c : cases) {
        const ScalerImage from = random_image(c.fw, c.fh, c.fw * 31 + c.tw);
        const ScalerImage to = scaled(from, c.tw, c.th);
        for (std::uint32_t y = 0; y < c.th; ++y) {
            // Output pixel y covers input [y * fh / th, (y + 1) * fh / th).
            const std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t{y} * c.fh / c.th);
            // The last row covered, inclusive. Subtracting 1 before dividing leaves out a row that
            // begins just where the output pixel ends. From 720 to 900 rows, output row 4 starts
            // at 2880 / 900 = 3 and ends at 3599 / 900 = 3, so it covers row 3 alone; without the
            // subtraction, row 4 would be counted too.
            const std::uint32_t y1 = static_cast<std::uint32_t>((std::uint64_t{y + 1} * c.fh - 1) / c.th);
            for (std::uint32_t x = 0; x < c.tw; ++x) {
                const std::uint32_t x0 = static_cast<std::uint32_t>(std::uint64_t{x} * c.fw / c.tw);
                const std::uint32_t x1 = static_cast<std::uint32_t>((std::uint64_t{x + 1} * c.fw - 1) / c.tw);
                // Inside a single source pixel there is nothing to blend, so the match must be
                // exact. Enlarging 1 x 1 to 9 x 4 takes this branch for every pixel.
                if (x0 == x1 && y0 == y1) {
                    ASSERT_EQ(to.at(x, y), from.at(x0, y0)) << c.fw << "->" << c.tw << " at " << x << ',' << y;
                    continue;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    // Starting from the opposite extremes lets the first covered pixel set both
                    // bounds.
                    std::uint32_t lo = 255, hi = 0;
                    for (std::uint32_t j = y0; j <= y1; ++j) {
                        for (std::uint32_t i = x0; i <= x1; ++i) {
                            lo = std::min(lo, channel(from.at(i, j), ch));
                            hi = std::max(hi, channel(from.at(i, j), ch));
                        }
                    }
                    const std::uint32_t v = channel(to.at(x, y), ch);
                    ASSERT_TRUE(v >= lo && v <= hi) << c.fw << 'x' << c.fh << "->" << c.tw << 'x' << c.th << " at "
                                                    << x << ',' << y << ": " << v << " outside " << lo << ".."
                                                    << hi;
                }
            }
        }

        ScalerImage flat(c.fw, c.fh);
        // Weights that did not add up to a whole would shift this colour. Its three channels
        // differ, so swapped channels would show as well.
        std::fill(flat.pixels.begin(), flat.pixels.end(), 0x7F3AC1u);
        const ScalerImage flat_shown = scaled(flat, c.tw, c.th);
        for (std::uint32_t y = 0; y < c.th; ++y)
            for (std::uint32_t x = 0; x < c.tw; ++x) ASSERT_EQ(flat_shown.at(x, y), 0x7F3AC1u) << x << ',' << y;
    }
}

TEST(PictureScaler, SetsTheGivenBitsInEveryPixel) {
    const ScalerImage from = random_image(30, 20, 4);
    // The same size, an exact doubling, a reduction and an uneven enlargement, since the bits must
    // be set whichever way the pixels are produced.
    for (const auto& [w, h] : {std::pair{30u, 20u}, std::pair{60u, 40u}, std::pair{10u, 7u}, std::pair{45u, 31u}}) {
        const ScalerImage opaque = scaled(from, w, h, 0xFF000000);
        const ScalerImage plain = scaled(from, w, h);
        // Comparing with a run that sets no bits also shows that the colour below the top byte is
        // unaffected.
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) ASSERT_EQ(opaque.at(x, y), plain.at(x, y) | 0xFF000000) << w;
    }
}

}  // namespace
}  // namespace vh
