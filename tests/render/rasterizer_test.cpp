#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "reference_rasterizer.hpp"
#include "render/rasterizer.hpp"
#include "simd_levels.hpp"
#include "support/aircraft_fixtures.hpp"
#include "support/random.hpp"

namespace vh {
namespace {

constexpr std::uint32_t kBackground = 0xEEEEEE;

// With focal 24, eye height 1.25, the horizon at mid-height and no yaw, a
// point at z = 0 lands on pixel (W/2 + x, H/2 - y): model units are pixels.
struct View {
    float horizon = 24, focal = 24, yaw = 0, eye_height = 1.25f, distance = 24, rotor = 0;
};

Framebuffer frame(std::uint32_t w = 64, std::uint32_t h = 48) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), kBackground);
    return fb;
}

Framebuffer draw(const AircraftModel& model, const View& view = {}, Framebuffer fb = frame()) {
    draw_aircraft(model, fb, view.horizon, view.focal, view.yaw, view.eye_height, view.distance, view.rotor);
    return fb;
}

Framebuffer draw_reference(const AircraftModel& model, const View& view, Framebuffer fb) {
    test::draw_aircraft_reference(model, fb, view.horizon, view.focal, view.yaw, view.eye_height, view.distance,
                                  view.rotor);
    return fb;
}

ModelVertex at(float x, float y, float z = 0, float u = 0, float v = 0) { return {u, v, x, y, z}; }

ModelTriangle triangle(std::uint32_t material, ModelVertex a, ModelVertex b, ModelVertex c,
                       PartSpin spin = PartSpin::Fixed) {
    return {material, {a, b, c}, {0, 0, 0}, spin};
}

// A square of two triangles from (x0, y0) to (x1, y1) at depth z, with the
// texture coordinates (0, 0) at the top-left and (1, 1) at the bottom-right.
void add_square(AircraftModel& m, std::uint32_t material, float x0, float y0, float x1, float y1, float z = 0) {
    m.triangles.push_back(triangle(material, at(x0, y0, z, 0, 0), at(x1, y0, z, 1, 0), at(x1, y1, z, 1, 1)));
    m.triangles.push_back(triangle(material, at(x0, y0, z, 0, 0), at(x1, y1, z, 1, 1), at(x0, y1, z, 0, 1)));
}

ModelMaterial flat(std::uint32_t colour) { return {std::nullopt, colour, false}; }

std::size_t count(const Framebuffer& fb, std::uint32_t colour) {
    return static_cast<std::size_t>(std::count(fb.pixels.begin(), fb.pixels.end(), colour));
}

TEST(Rasterizer, ProjectsTheOriginAheadOfTheCamera) {
    const ModelTriangle t = triangle(0, at(0, 0), at(0, 0), at(0, 0));
    const float focal = 0.93f * 480, horizon = 200.5f, eye = 7;
    const ScreenVertex s = project_vertex(t, t.vertices[0], 640, horizon, focal, 0, eye, 24, 1.0f);
    EXPECT_EQ(s.depth, 24.0f);
    EXPECT_EQ(s.sx, 320.0f);
    EXPECT_EQ(s.sy, horizon + focal * (eye - 1.25f) / 24.0f);
}

TEST(Rasterizer, RotorsTurnAboutTheirOwnOriginBeforeTheOffset) {
    const float quarter = std::numbers::pi_v<float> / 2;
    auto screen = [&](const ModelTriangle& t, float rotor) {
        return project_vertex(t, t.vertices[0], 640, 200, 446, 0.3f, 4, 24, rotor);
    };
    auto expect_near = [](ScreenVertex a, ScreenVertex b) {
        EXPECT_NEAR(a.sx, b.sx, 1e-3);
        EXPECT_NEAR(a.sy, b.sy, 1e-3);
        EXPECT_NEAR(a.depth, b.depth, 1e-5);
    };
    ModelTriangle main = triangle(0, at(1, 0, 0), at(0, 0), at(0, 0), PartSpin::MainRotor);
    main.offset = {5, 1, -2};
    ModelTriangle tail = triangle(0, at(0, 1, 0), at(0, 0), at(0, 0), PartSpin::TailRotor);
    tail.offset = {-1, 2, 3};
    ModelTriangle main_turned = triangle(0, at(0, 0, -1), at(0, 0), at(0, 0));
    main_turned.offset = main.offset;
    ModelTriangle tail_turned = triangle(0, at(0, 0, 1), at(0, 0), at(0, 0));
    tail_turned.offset = tail.offset;
    expect_near(screen(main, quarter), screen(main_turned, 0));
    expect_near(screen(tail, quarter), screen(tail_turned, 0));
    // Spin values other than the main rotor's turn like the tail rotor.
    ModelTriangle other = tail;
    other.spin = static_cast<PartSpin>(7);
    expect_near(screen(other, quarter), screen(tail_turned, 0));
}

TEST(Rasterizer, RotorsAtAngleZeroDrawLikeFixedParts) {
    AircraftModel m;
    m.materials = {flat(0x112233), flat(0x445566)};
    m.triangles.push_back(triangle(0, at(-9, 9, 2), at(8, 7, -3), at(-2, -9, 1)));
    m.triangles.push_back(triangle(1, at(-5, 3, -4), at(12, 2, 5), at(3, -6, -1)));
    const Framebuffer fixed = draw(m, {.yaw = 0.4f});
    ASSERT_GT(count(fixed, 0x112233), 50u);
    for (PartSpin spin : {PartSpin::MainRotor, PartSpin::TailRotor}) {
        for (auto& t : m.triangles) t.spin = spin;
        EXPECT_EQ(draw(m, {.yaw = 0.4f}).pixels, fixed.pixels);
    }
}

TEST(Rasterizer, FillsPixelsWhoseCentresAreInsideEitherWinding) {
    AircraftModel m;
    m.materials = {flat(0x0000AA)};
    // Corners on pixel edges: the square covers pixels 22..41 x 14..33.
    m.triangles.push_back(triangle(0, at(-10, 10), at(10, 10), at(10, -10)));
    m.triangles.push_back(triangle(0, at(-10, 10), at(-10, -10), at(10, -10)));  // the other winding
    const Framebuffer fb = draw(m);
    for (std::uint32_t y = 0; y < fb.height; ++y) {
        for (std::uint32_t x = 0; x < fb.width; ++x) {
            const bool inside = x >= 22 && x < 42 && y >= 14 && y < 34;
            ASSERT_EQ(fb.at(x, y), inside ? 0x0000AAu : kBackground) << x << ", " << y;
        }
    }
    std::swap(m.triangles[0].vertices[0], m.triangles[0].vertices[1]);
    std::swap(m.triangles[1].vertices[1], m.triangles[1].vertices[2]);
    EXPECT_EQ(draw(m).pixels, fb.pixels);
}

TEST(Rasterizer, PixelsCentredOnAnEdgeAreInside) {
    // Corners on the centres of pixels (27, 20), (33, 20) and (27, 26): all
    // three edges run through pixel centres, and those pixels are drawn.
    std::array<ModelVertex, 3> corners{at(-4.5f, 3.5f), at(1.5f, 3.5f), at(-4.5f, -2.5f)};
    for (int order = 0; order < 6; ++order) {
        AircraftModel m;
        m.materials = {flat(0x0000AA)};
        m.triangles = {triangle(0, corners[0], corners[1], corners[2])};
        const Framebuffer fb = draw(m);
        for (std::uint32_t y = 0; y < fb.height; ++y) {
            for (std::uint32_t x = 0; x < fb.width; ++x) {
                const bool inside = y >= 20 && y <= 26 && x >= 27 && x <= 27 + (26 - y);
                ASSERT_EQ(fb.at(x, y), inside ? 0x0000AAu : kBackground) << x << ", " << y << " order " << order;
            }
        }
        // Every corner first, in both windings.
        std::rotate(corners.begin(), corners.begin() + 1, corners.end());
        if (order == 2) std::swap(corners[1], corners[2]);
    }
}

TEST(Rasterizer, NearerTrianglesWinAndEqualDepthsKeepTheFirst) {
    AircraftModel m;
    m.materials = {flat(0x111111), flat(0x222222), flat(0x333333)};
    add_square(m, 0, -10, 10, 10, -10, 5);   // far
    add_square(m, 1, -4, 4, 4, -4, -5);      // near, drawn after the far one
    add_square(m, 2, -10, 10, 10, -10, -5);  // as near as the second, drawn last
    const Framebuffer fb = draw(m);
    EXPECT_EQ(fb.at(32, 24), 0x222222u);  // the second square stays in front
    EXPECT_EQ(fb.at(23, 15), 0x333333u);  // the third is nearer than the first
    EXPECT_EQ(count(fb, 0x111111), 0u);
}

// The framebuffer keeps the depth buffer from call to call: whatever an
// earlier call left in it, or however small it is, the picture is the one a
// fresh framebuffer gets.
TEST(Rasterizer, AKeptDepthBufferNeverChangesThePicture) {
    AircraftModel far_small;
    far_small.materials = {flat(0x111111), flat(0x222222)};
    add_square(far_small, 0, -6, 5, 3, -4, 5);
    add_square(far_small, 1, -2, 2, 8, -7, 4);
    AircraftModel near_large;
    near_large.materials = {flat(0x333333)};
    add_square(near_large, 0, -20, 14, 20, -14, -12);

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> depth;
        const AircraftModel* drawn_before;
    } cases[] = {
        {"none yet", {}, nullptr},
        {"too small, full of infinities", std::vector<float>(3, inf), nullptr},
        {"kept from a larger, nearer model", {}, &near_large},
        {"larger, full of garbage", {inf, nan, 1e30f, -1.0f, 0.5f, -inf}, nullptr},
    };
    for (Case& c : cases) {
        if (c.depth.size() == 6) {
            for (std::size_t i = 6; i < 64 * 48; ++i) c.depth.push_back(c.depth[i % 6]);
        }
    }
    for (const SimdLevel level : test::simd_levels()) {
        const test::SimdLevelLimit limit(level);
        const Framebuffer expected = draw(far_small);
        ASSERT_GT(count(expected, 0x111111), 0u);
        ASSERT_GT(count(expected, 0x222222), 0u);
        for (const Case& c : cases) {
            Framebuffer fb = frame();
            fb.depth = c.depth;
            if (c.drawn_before) {
                fb = draw(*c.drawn_before, {}, std::move(fb));
                ASSERT_GT(count(fb, 0x333333), count(expected, 0x111111) + count(expected, 0x222222));
                std::fill(fb.pixels.begin(), fb.pixels.end(), kBackground);
            }
            EXPECT_EQ(draw(far_small, {}, std::move(fb)).pixels, expected.pixels)
                << c.name << ", " << test::simd_level_name(level);
        }
    }
}

TEST(Rasterizer, EdgeOnTrianglesDrawNothing) {
    AircraftModel m;
    m.materials = {flat(0x123456)};
    // In the plane x = 0, seen from straight behind: no area on screen.
    m.triangles.push_back(triangle(0, at(0, 10, -5), at(0, 10, 5), at(0, -10, 0)));
    // A sliver of area 0.009 square pixels.
    m.triangles.push_back(triangle(0, at(0, 0), at(20, 0), at(0, 0.00045f)));
    const Framebuffer fb = draw(m);
    EXPECT_EQ(count(fb, kBackground), fb.pixels.size());
}

TEST(Rasterizer, ModelsOffScreenOrBehindTheCameraDrawNothing) {
    struct Case {
        View view;
        float shift;  // the model moved sideways
    } cases[] = {
        {{.horizon = -200}, 0},   // above the top
        {{.horizon = 500}, 0},    // below the bottom
        {{}, 40},                 // off to the right
        {{}, -38},                // off to the left, its right edge on the picture's edge
        {{.distance = -24}, 0},   // behind the camera, though projected onto the screen
        {{.distance = 0}, 0},     // at the eye: infinite coordinates
    };
    for (const auto& c : cases) {
        AircraftModel m;
        m.materials = {flat(0x123456)};
        add_square(m, 0, -5 + c.shift, 5, 5 + c.shift, -5);
        const Framebuffer fb = draw(m, c.view);
        EXPECT_EQ(count(fb, kBackground), fb.pixels.size()) << c.shift << " " << c.view.distance;
    }
}

// Textures: a 3 x 2 texture of indices 0..5 whose palette entry i is 0x10 * (i + 1).
class TexturedRasterizer : public ::testing::Test {
protected:
    static ModelMaterial textured(bool transparent_zero, std::uint32_t palette0 = 0x10) {
        IndexedImage tex = test::image(3, 2, {0, 1, 2, 3, 4, 5});
        for (std::uint32_t i = 0; i < 256; ++i) tex.palette[i] = 0x10 * (i + 1);
        tex.palette[0] = palette0;
        return {tex, 0x999999, transparent_zero};
    }
};

TEST_F(TexturedRasterizer, TexelsComeFromThePerspectiveCorrectCoordinates) {
    AircraftModel m;
    m.materials = {textured(false)};
    add_square(m, 0, -12, 12, 12, -12);  // pixels 20..43 x 12..35
    const Framebuffer fb = draw(m);
    // u * 2 and v * 1 rounded: column 0 up to u < 0.25, 2 from u >= 0.75.
    EXPECT_EQ(fb.at(20, 12), 0x10u);
    EXPECT_EQ(fb.at(32, 12), 0x20u);
    EXPECT_EQ(fb.at(43, 12), 0x30u);
    EXPECT_EQ(fb.at(20, 35), 0x40u);
    EXPECT_EQ(fb.at(43, 35), 0x60u);
    // Slanted in depth, the picture is still exactly the plain one.
    m.triangles[0].vertices[1].z = 20;
    m.triangles[1].vertices[2].z = -8;
    const Framebuffer slanted = draw(m);
    EXPECT_EQ(slanted.pixels, draw_reference(m, {}, frame()).pixels);
    EXPECT_NE(slanted.pixels, fb.pixels);
}

TEST_F(TexturedRasterizer, TexelsAreRoundedHalvesAwayFromZero) {
    // Depth 1 and focal 1: the pixel at vertex 0's centre has the weights
    // 1, 0, 0 exactly and so vertex 0's texture coordinates exactly.
    const View view{.focal = 1, .distance = 1};
    struct Case {
        float u;
        std::uint32_t expected;  // texture 3 wide: column u * 2
    } cases[] = {{0.24999999f, 0x10}, {0.25f, 0x20}, {0.74999994f, 0x20}, {0.75f, 0x30}};
    for (const auto& c : cases) {
        AircraftModel m;
        m.materials = {textured(false)};
        // Vertex 0 at the centre of pixel (32, 20).
        m.triangles = {triangle(0, at(0.5f, 3.5f, 0, c.u, 0), at(8.5f, 3.5f, 0, c.u, 0), at(0.5f, -4.5f, 0, c.u, 0))};
        EXPECT_EQ(draw(m, view).at(32, 20), c.expected) << c.u;
    }
}

TEST_F(TexturedRasterizer, CoordinatesOutsideTheTextureClampToItsEdges) {
    AircraftModel m;
    m.materials = {textured(false)};
    for (auto [u, v, expected] : {std::tuple{-3.0f, -0.5f, 0x10u}, {7.0f, -2.0f, 0x30u}, {-1.0f, 9.0f, 0x40u},
                                  {1.5f, 1.5f, 0x60u}}) {
        m.triangles = {triangle(0, at(-9, 9, 0, u, v), at(9, 9, 0, u, v), at(0, -9, 0, u, v))};
        const Framebuffer fb = draw(m);
        EXPECT_EQ(fb.at(32, 20), expected) << u << ", " << v;
        EXPECT_EQ(count(fb, kBackground) + count(fb, expected), fb.pixels.size());
    }
}

TEST_F(TexturedRasterizer, IndexZeroIsSeeThroughWhenFlaggedOrPaletteBlue) {
    struct Case {
        bool transparent_zero;
        std::uint32_t palette0;
        bool drawn;
    } cases[] = {{false, 0x10, true}, {true, 0x10, false}, {false, 0x0000FF, false}, {true, 0x0000FF, false},
                 {false, 0x0001FF, true}};
    for (const auto& c : cases) {
        AircraftModel m;
        m.materials = {textured(c.transparent_zero, c.palette0), flat(0x777777)};
        // Only texel 0, in front of a flat square.
        m.triangles = {triangle(0, at(-9, 9, -5), at(9, 9, -5), at(0, -9, -5))};
        add_square(m, 1, -12, 12, 12, -12, 5);
        const Framebuffer fb = draw(m);
        // A see-through texel leaves its depth cell empty: the square behind shows.
        EXPECT_EQ(fb.at(32, 20), c.drawn ? c.palette0 : 0x777777u) << c.transparent_zero << " " << c.palette0;
    }
}

// (A WebAssembly build of these tests has no death tests.)
#if GTEST_HAS_DEATH_TEST
TEST(RasterizerDeathTest, BrokenModelsAreInternalErrors) {
    AircraftModel m;
    m.materials = {flat(1)};
    m.triangles = {triangle(1, at(-9, 9), at(9, 9), at(0, -9))};
    Framebuffer fb = frame();
    EXPECT_DEATH(draw_aircraft(m, fb, 24, 24, 0, 1.25f, 24, 0), "internal error: .*t\\.material < model\\.materials");
    m.materials = {{test::image(4, 4, {1, 2, 3}), 0, false}};  // fewer pixels than 4 x 4
    m.triangles[0].material = 0;
    EXPECT_DEATH(draw_aircraft(m, fb, 24, 24, 0, 1.25f, 24, 0),
                 "internal error: .*texture\\.pixels\\.size\\(\\) >= texels");
}
#endif

// Random models, views and framebuffer sizes, drawn partly or wholly off
// screen, behind the camera, edge-on, tiny, huge or through the eye: the
// picture is pixel for pixel the plain per-pixel one, at every vector width
// this processor runs.
TEST(Rasterizer, DrawsExactlyThePlainPerPixelPicture) {
    const std::vector<SimdLevel> levels = test::simd_levels();
    std::mt19937 random(2024);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int round = 0; round < 400; ++round) {
        AircraftModel m;
        const std::uint32_t materials = 1 + test::below(random, 4);
        for (std::uint32_t i = 0; i < materials; ++i) {
            if (random() % 3 == 0) {
                m.materials.push_back(flat(random() & 0xFFFFFF));
                continue;
            }
            const std::uint32_t w = 1 + test::below(random, i == 0 ? 300 : 9), h = 1 + test::below(random, 9);
            std::vector<std::uint8_t> pixels(w * h);
            for (auto& p : pixels) p = static_cast<std::uint8_t>(random() % 4);
            IndexedImage tex = test::image(w, h, pixels);
            if (random() % 3 == 0) tex.palette[0] = 0x0000FF;
            m.materials.push_back({tex, 0, random() % 2 == 0});
        }
        // Mostly small triangles; some as large as the picture, some far
        // beyond it.
        const float size = round % 10 == 0 ? 40.0f : round % 23 == 0 ? 1e6f : 4.0f;
        const int triangles = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < triangles; ++i) {
            ModelTriangle t;
            t.material = test::below(random, materials);
            for (auto& v : t.vertices) {
                v = at(uniform(-size, size), uniform(-size, size), uniform(-size, size), uniform(-0.5f, 1.5f),
                       uniform(-0.5f, 1.5f));
            }
            if (random() % 8 == 0) t.vertices[2] = t.vertices[random() % 2];  // no area
            t.spin = static_cast<PartSpin>(random() % 4);
            t.offset = {uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)};
            m.triangles.push_back(t);
            if (random() % 4 == 0) {
                // The same triangle from another corner: which of the two
                // wins each pixel rests on the last bit of inverse depth.
                std::rotate(t.vertices.begin(), t.vertices.begin() + 1, t.vertices.end());
                t.material = test::below(random, materials);
                m.triangles.push_back(t);
            }
        }
        const bool large = round % 5 == 0;
        const std::uint32_t w = 1 + test::below(random, large ? 400 : 150), h = 1 + test::below(random, large ? 300 : 90);
        const auto rows = static_cast<float>(h);
        View view{uniform(-0.5f * rows, 1.5f * rows), 0.93f * rows, uniform(-7, 7), uniform(-6, 6),
                  round % 7 == 0 ? uniform(-5, 8) : 24.0f, uniform(-7, 7)};
        if (round % 11 == 0) {
            // A vertex right at the eye: infinite or undefined coordinates.
            view.yaw = 0;
            m.triangles[0].spin = PartSpin::Fixed;
            view.distance = -(m.triangles[0].vertices[0].z + m.triangles[0].offset[2]);
        }
        Framebuffer background(w, h);
        for (auto& p : background.pixels) p = random() & 0xFFFFFF;
        const Framebuffer expected = draw_reference(m, view, background);
        for (const SimdLevel level : levels) {
            const test::SimdLevelLimit limit(level);
            Framebuffer actual = background;
            draw_aircraft(m, actual, view.horizon, view.focal, view.yaw, view.eye_height, view.distance, view.rotor);
            ASSERT_EQ(actual.pixels, expected.pixels) << "round " << round << ", " << test::simd_level_name(level);
        }
    }
}

TEST(Rasterizer, QuickShadingCoversThePixelsExactShadingCovers) {
    // Triangles of every size (a few pixels, a few dozen, larger) and flat
    // colours, at distinct depths: the same pixels covered, and nearly all
    // of them by the same triangle, at every vector width.
    std::mt19937 random(31);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int round = 0; round < 60; ++round) {
        AircraftModel m;
        const float size = round % 3 == 0 ? 1.5f : round % 3 == 1 ? 4.0f : 12.0f;
        for (int i = 0; i < 80; ++i) {
            m.materials.push_back(flat(0x010101u * static_cast<std::uint32_t>(i + 1)));
            ModelTriangle t;
            t.material = static_cast<std::uint32_t>(i);
            const float x = uniform(-40, 40), y = uniform(-30, 30), z = uniform(-6, 6);
            for (auto& v : t.vertices) v = at(x + uniform(-size, size), y + uniform(-size, size), z + uniform(-1, 1));
            m.triangles.push_back(t);
        }
        const View view{uniform(10, 40), 30, uniform(-0.3f, 0.3f), 1.25f, 24, 0};
        const PixelRect covered = round % 4 == 0 ? PixelRect{10, 10, 40, 30} : PixelRect{};
        for (const SimdLevel level : test::simd_levels()) {
            const test::SimdLevelLimit limit(level);
            Framebuffer exact = frame(96, 64), quick = frame(96, 64);
            draw_aircraft(m, exact, view.horizon, view.focal, view.yaw, view.eye_height, view.distance, 0, covered);
            draw_aircraft(m, quick, view.horizon, view.focal, view.yaw, view.eye_height, view.distance, 0, covered,
                          Shading::Quick);
            std::size_t drawn = 0, other = 0;
            for (std::size_t i = 0; i < exact.pixels.size(); ++i) {
                const std::uint32_t x = static_cast<std::uint32_t>(i % 96), y = static_cast<std::uint32_t>(i / 96);
                if (covered.holds(x, y, x + 1, y + 1)) continue;  // may be left either way
                ASSERT_EQ(exact.pixels[i] == kBackground, quick.pixels[i] == kBackground)
                    << "round " << round << ", pixel " << i << ", " << test::simd_level_name(level);
                drawn += exact.pixels[i] != kBackground;
                other += exact.pixels[i] != quick.pixels[i];
            }
            EXPECT_GT(drawn, 20u) << round;
            EXPECT_LE(other * 100, drawn) << "round " << round << ", " << test::simd_level_name(level);
        }
    }
}

}  // namespace
}  // namespace vh
