#include <cstdint>

#include <gtest/gtest.h>

#include "core/framebuffer.hpp"
#include "render/colour.hpp"
#include "render/shapes.hpp"

namespace vh::shapes_test {
namespace {

// A frame whose every pixel differs in every channel, so that a pixel mixed
// from the wrong neighbour or a channel from the wrong place shows.
Framebuffer varied(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    for (std::uint32_t i = 0; i < w * h; ++i) fb.pixels[i] = (i * 0x9E3779B1u) & 0xFFFFFFu;
    return fb;
}

// A tinted box mixes each of its pixels as blend() mixes one, whatever its
// start and length (the plate is mixed several pixels at a time), and leaves
// every pixel beside it as it was.
TEST(Shapes, ATintedBoxMixesEachPixelAsBlendDoes) {
    for (const std::uint32_t weight : {0u, 1u, 180u, 255u, 256u}) {
        for (std::int64_t x0 = 0; x0 < 4; ++x0) {
            for (std::int64_t n = 0; n <= 11; ++n) {
                const Framebuffer before = varied(20, 3);
                Framebuffer fb = before;
                fill_box(fb, whole_frame(fb), x0, 1, x0 + n, 2, 0xFFD23C, weight);
                for (std::uint32_t y = 0; y < 3; ++y) {
                    for (std::uint32_t x = 0; x < 20; ++x) {
                        const bool inside = y == 1 && x >= x0 && x < x0 + n;
                        const std::uint32_t want = inside ? blend(before.at(x, y), 0xFFD23C, weight) : before.at(x, y);
                        ASSERT_EQ(fb.at(x, y), want) << "weight " << weight << " from " << x0 << " length " << n
                                                     << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// A disc's inside is mixed as blend() mixes, its ring painted, and nothing
// outside its bounding square touched; cut at the clip.
TEST(Shapes, ADiscMixesItsInsideAndPaintsItsRing) {
    const Framebuffer before = varied(40, 40);
    Framebuffer fb = before;
    const PixelRect clip{0, 0, 30, 40};
    fill_disc(fb, clip, {20.3f, 19.6f}, 11.5f, 0x152529, 180, 2, 0xC6FF84);
    std::size_t mixed = 0, ring = 0;
    for (std::uint32_t y = 0; y < 40; ++y) {
        for (std::uint32_t x = 0; x < 40; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 20.3f, dy = static_cast<float>(y) + 0.5f - 19.6f;
            const float r2 = dx * dx + dy * dy;
            const std::uint32_t got = fb.at(x, y);
            if (x >= 30 || r2 > 11.6f * 11.6f) {
                ASSERT_EQ(got, before.at(x, y)) << x << "," << y;
            } else if (r2 < 9.4f * 9.4f) {
                ASSERT_EQ(got, blend(before.at(x, y), 0x152529, 180)) << x << "," << y;
                ++mixed;
            } else if (r2 > 9.6f * 9.6f && r2 < 11.4f * 11.4f) {
                ASSERT_EQ(got, 0xC6FF84u) << x << "," << y;
                ++ring;
            }
        }
    }
    EXPECT_GT(mixed, 200u);
    EXPECT_GT(ring, 80u);
}

}  // namespace
}  // namespace vh::shapes_test
