#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framebuffer.hpp"
#include "formats/aircraft_model.hpp"
#include "support/aircraft_fixtures.hpp"
#include "world/terrain.hpp"

namespace vh::test {

// A background colour that nothing draws, so every pixel that changed from
// it was written.
inline constexpr std::uint32_t kPaper = 0x000001;

// A terrain of one height byte and one colour everywhere; palette entry i
// is `palette_base + i`, so a colour tells its index.
inline Terrain flat_terrain(std::uint32_t w, std::uint32_t h, std::uint8_t height, std::uint8_t colour) {
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0x100000u * (i % 16) + 0x000300u * i + (255 - i);
    return Terrain(w, h, std::vector<std::uint8_t>(std::size_t{w} * h, height),
                   std::vector<std::uint8_t>(std::size_t{w} * h, colour), palette);
}

// Rolling hills with noise on top and colours that follow the height.
inline Terrain hilly_terrain(std::uint32_t w, std::uint32_t h, std::mt19937_64& rng, bool noisy_palette = false) {
    std::uniform_real_distribution<float> phase(0.0f, 6.28f);
    std::uniform_int_distribution<int> noise(-12, 12);
    const float p1 = phase(rng), p2 = phase(rng), p3 = phase(rng);
    std::vector<std::uint8_t> heights(std::size_t{w} * h), colours(std::size_t{w} * h);
    for (std::uint32_t z = 0; z < h; ++z) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x), fz = static_cast<float>(z);
            const float v = 110.0f + 60.0f * std::sin(0.021f * fx + p1) * std::cos(0.017f * fz + p2) +
                            40.0f * std::sin(0.005f * (fx + 2.0f * fz) + p3);
            const int b = std::clamp(static_cast<int>(v) + noise(rng), 0, 255);
            heights[std::size_t{z} * w + x] = static_cast<std::uint8_t>(b);
            colours[std::size_t{z} * w + x] = static_cast<std::uint8_t>((b + noise(rng) + 256) % 256);
        }
    }
    std::array<std::uint32_t, 256> palette{};
    std::uniform_int_distribution<std::uint32_t> any;
    for (std::uint32_t i = 0; i < 256; ++i) {
        palette[i] = noisy_palette ? any(rng) : (i << 16) | ((255 - i) << 8) | (i * 7 % 256);
    }
    return Terrain(w, h, std::move(heights), std::move(colours), palette);
}

// Pure noise: every byte random.
inline Terrain noise_terrain(std::uint32_t w, std::uint32_t h, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> heights(std::size_t{w} * h), colours(std::size_t{w} * h);
    for (auto& b : heights) b = static_cast<std::uint8_t>(byte(rng));
    for (auto& b : colours) b = static_cast<std::uint8_t>(byte(rng));
    std::array<std::uint32_t, 256> palette{};
    std::uniform_int_distribution<std::uint32_t> any;
    for (auto& p : palette) p = any(rng) & 0xFFFFFF;
    return Terrain(w, h, std::move(heights), std::move(colours), palette);
}

// A small random model around the origin, some materials textured: enough
// for the rasterizer to cover part of a chase view.
inline AircraftModel random_model(std::mt19937_64& rng, std::size_t triangles) {
    AircraftModel model;
    std::uniform_int_distribution<std::uint32_t> any;
    for (int m = 0; m < 3; ++m) {
        ModelMaterial material;
        material.colour = any(rng) & 0xFFFFFF;
        if (m > 0) {
            IndexedImage texture;
            texture.width = 8;
            texture.height = 4;
            for (int i = 0; i < 32; ++i) texture.pixels.push_back(static_cast<std::uint8_t>(any(rng) % 4));
            for (auto& c : texture.palette) c = any(rng) & 0xFFFFFF;
            material.texture = texture;
            material.transparent_zero = m == 2;
        }
        model.materials.push_back(material);
    }
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f), uv(-0.2f, 1.2f);
    for (std::size_t t = 0; t < triangles; ++t) {
        ModelTriangle tri;
        tri.material = static_cast<std::uint32_t>(t % model.materials.size());
        for (auto& v : tri.vertices) v = {uv(rng), uv(rng), coordinate(rng), coordinate(rng), coordinate(rng)};
        tri.spin = static_cast<PartSpin>(t % 3);
        tri.offset = {coordinate(rng) / 4, coordinate(rng) / 4, coordinate(rng) / 4};
        model.triangles.push_back(tri);
    }
    return model;
}

// A helicopter-like model of closed boxes with the random model's materials
// (one of them see-through), half of its triangles wound the other way, a
// box on each rotor: surfaces whose backs the ghost may leave out.
inline AircraftModel boxes_model(std::mt19937_64& rng) {
    AircraftModel model = random_model(rng, 0);
    const auto add = [&](std::vector<ModelTriangle> triangles, std::array<float, 3> offset = {0, 0, 0}) {
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            ModelTriangle& t = triangles[i];
            if (i % 2 == 1) std::swap(t.vertices[1], t.vertices[2]);
            t.offset = offset;
            model.triangles.push_back(t);
        }
    };
    add(test::box(-1, -1, -3, 1, 1, 2, 0));                                      // body
    add(test::box(-0.5f, 0.5f, -1, 0.5f, 1.5f, 1, 1));                           // cabin roof
    add(test::box(-3, -0.1f, -0.2f, 3, 0.1f, 0.2f, 1, PartSpin::MainRotor), {0, 2, 0});  // blade
    add(test::box(-0.1f, -1, -0.1f, 0.1f, 1, 0.1f, 2, PartSpin::TailRotor), {1, 0, -3});  // see-through
    return model;
}

// Equal frames, or a message naming the first difference.
inline ::testing::AssertionResult same_pixels(const Framebuffer& expected, const Framebuffer& actual) {
    if (expected.width != actual.width || expected.height != actual.height) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        if (expected.pixels[i] != actual.pixels[i] && differing++ == 0) first = i;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << differing << " pixels differ; first at column " << first % expected.width << ", row "
        << first / expected.width << ": expected 0x" << std::hex << expected.pixels[first] << ", got 0x"
        << actual.pixels[first];
    return ::testing::AssertionFailure() << out.str();
}

}  // namespace vh::test
