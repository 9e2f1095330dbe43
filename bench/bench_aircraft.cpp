// The helicopter rasterizer in the chase view, drawn at 1280 x 720 and
// 3840 x 2160: a made-up helicopter of a few thousand triangles, about
// 250 x 120 pixels on a 1280 x 720 picture, and the demo data set's
// helicopter, read from the demo archive as the program reads RESOURCE.RES.
// A plain fill of the same framebuffer is the yardstick.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "demo_world.hpp"
#include "render/rasterizer.hpp"

namespace vh {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A size x size texture of colours a and b in squares of four texels; with
// `hole`, every eighth column is index 0 (see-through, palette blue).
IndexedImage checker(std::uint32_t size, std::uint32_t a, std::uint32_t b, bool hole) {
    IndexedImage t;
    t.width = t.height = size;
    t.pixels.resize(std::size_t{size} * size);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const bool see_through = hole && x % 8 == 0;
            t.pixels[std::size_t{y} * size + x] = static_cast<std::uint8_t>(see_through ? 0 : 1 + (x / 4 + y / 4) % 2);
        }
    }
    t.palette[0] = 0x0000FF;
    t.palette[1] = a;
    t.palette[2] = b;
    return t;
}

// A closed ellipsoid of rings x segments quads centred at (cx, cy, cz).
void add_ellipsoid(AircraftModel& m, std::uint32_t material, float cx, float cy, float cz, float rx, float ry,
                   float rz, int rings, int segments, PartSpin spin = PartSpin::Fixed) {
    auto vertex = [&](int ring, int segment) {
        const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings);
        const float phi = 2 * kPi * static_cast<float>(segment) / static_cast<float>(segments);
        return ModelVertex{static_cast<float>(segment) / static_cast<float>(segments),
                           static_cast<float>(ring) / static_cast<float>(rings),
                           cx + rx * std::sin(theta) * std::cos(phi), cy + ry * std::sin(theta) * std::sin(phi),
                           cz + rz * std::cos(theta)};
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const ModelVertex a = vertex(r, s), b = vertex(r + 1, s), c = vertex(r + 1, s + 1), d = vertex(r, s + 1);
            m.triangles.push_back({material, {a, b, c}, {0, 0, 0}, spin});
            m.triangles.push_back({material, {a, c, d}, {0, 0, 0}, spin});
        }
    }
}

// A flat blade from the hub out to `length`, turned to `angle` about y.
void add_blade(AircraftModel& m, std::uint32_t material, float angle, float length, float width, float y) {
    const float c = std::cos(angle), s = std::sin(angle);
    auto at = [&](float along, float across, float u, float v) {
        return ModelVertex{u, v, along * c - across * s, y, along * s + across * c};
    };
    const ModelVertex a = at(0.2f, -width, 0, 0), b = at(length, -width, 1, 0), d = at(length, width, 1, 1),
                      e = at(0.2f, width, 0, 1);
    m.triangles.push_back({material, {a, b, d}, {0, 0, 0}, PartSpin::MainRotor});
    m.triangles.push_back({material, {a, d, e}, {0, 0, 0}, PartSpin::MainRotor});
}

AircraftModel helicopter() {
    AircraftModel m;
    m.materials.push_back({checker(64, 0x4A5A3A, 0x5E6E48, false), 0, false});  // body
    m.materials.push_back({checker(32, 0x202020, 0x303030, true), 0, true});    // blades, see-through gaps
    m.materials.push_back({std::nullopt, 0x343631, false});                     // skids and boom
    m.materials.push_back({checker(16, 0x8090A0, 0x9AAABB, false), 0, false});  // canopy
    add_ellipsoid(m, 0, 0, 0, 0, 1.9f, 1.7f, 3.4f, 32, 40);          // cabin
    add_ellipsoid(m, 3, 0, 0.4f, 2.6f, 1.4f, 1.1f, 1.3f, 12, 24);    // canopy
    add_ellipsoid(m, 2, 0, 0.4f, -5.6f, 0.4f, 0.4f, 3.0f, 6, 16);    // tail boom
    add_ellipsoid(m, 2, 1.3f, -2.0f, 0, 0.1f, 0.1f, 2.8f, 4, 8);    // right skid
    add_ellipsoid(m, 2, -1.3f, -2.0f, 0, 0.1f, 0.1f, 2.8f, 4, 8);   // left skid
    add_ellipsoid(m, 2, 0, 1.8f, 0, 0.3f, 0.25f, 0.3f, 6, 12, PartSpin::MainRotor);  // hub
    for (int i = 0; i < 4; ++i) add_blade(m, 1, static_cast<float>(i) * kPi / 2, 4.6f, 0.2f, 1.95f);
    // Tail rotor at the end of the boom.
    const std::size_t tail_from = m.triangles.size();
    add_ellipsoid(m, 1, 0, 0, 0, 0.05f, 0.7f, 0.7f, 6, 16, PartSpin::TailRotor);
    for (std::size_t i = tail_from; i < m.triangles.size(); ++i) m.triangles[i].offset = {0.45f, 0.6f, -8.4f};
    // To about 250 x 120 pixels on a 1280 x 720 picture.
    for (ModelTriangle& t : m.triangles) {
        for (ModelVertex& v : t.vertices) v.x *= 0.88f, v.y *= 0.88f, v.z *= 0.88f;
        for (float& o : t.offset) o *= 0.88f;
    }
    return m;
}

// The chase view of the flight: orbit pitch 0.16, so the eye is 1.25 +
// 24 tan 0.16 above the helicopter and the horizon at 0.52 H minus the
// eye's rise.
struct ChaseView {
    float horizon, focal, yaw, eye_height;
};

ChaseView chase_view(std::uint32_t height) {
    const float h = static_cast<float>(height);
    const float rise = 24.0f * std::tan(0.16f);
    return {0.52f * h - rise * 0.93f * h / 24.0f, 0.93f * h, 0.35f, 1.25f + rise};
}

// Draws `model` in the chase view with the rotors turning, and reports how
// much of the picture it covers.
void draw_in_chase_view(benchmark::State& state, const AircraftModel& model) {
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
    Framebuffer fb(w, h);
    const ChaseView view = chase_view(h);
    float rotor = 0;
    for (auto _ : state) {
        draw_aircraft(model, fb, view.horizon, view.focal, view.yaw, view.eye_height, 24.0f, rotor);
        benchmark::DoNotOptimize(fb.pixels.data());
        rotor = std::fmod(rotor + 0.37f, 2 * kPi);
    }
    // How much of the picture the helicopter covers.
    Framebuffer probe(w, h);
    draw_aircraft(model, probe, view.horizon, view.focal, view.yaw, view.eye_height, 24.0f, 0);
    std::uint32_t x0 = w, y0 = h, x1 = 0, y1 = 0;
    std::size_t covered = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            if (probe.at(x, y) == 0) continue;
            ++covered;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
        }
    }
    state.counters["triangles"] = static_cast<double>(model.triangles.size());
    state.counters["box_w"] = x1 > x0 ? x1 - x0 : 0;
    state.counters["box_h"] = y1 > y0 ? y1 - y0 : 0;
    state.counters["pixels"] = static_cast<double>(covered);
}

void BM_DrawAircraft(benchmark::State& state) { draw_in_chase_view(state, helicopter()); }
BENCHMARK(BM_DrawAircraft)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

void BM_DrawDemoHelicopter(benchmark::State& state) { draw_in_chase_view(state, bench::demo_world().helicopter); }
BENCHMARK(BM_DrawDemoHelicopter)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

void BM_FillFramebuffer(benchmark::State& state) {
    Framebuffer fb(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    std::uint32_t colour = 0;
    for (auto _ : state) {
        std::fill(fb.pixels.begin(), fb.pixels.end(), ++colour);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_FillFramebuffer)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vh

BENCHMARK_MAIN();
