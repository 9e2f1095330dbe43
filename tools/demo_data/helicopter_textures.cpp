/*
 * Paints the ten textures of the demo helicopter in code and pairs each with its entry name. Body,
 * fin and glass are drawn on a true-colour Canvas, then to_image packs the pixels and quantizes
 * them to a palette. The rotor blade skips that path and writes its indices directly, because
 * index 0 has to stay reserved for the undrawn surroundings. Body and fin are painted once each,
 * and add_toned turns each picture into four entries that differ only in their palettes.
 */
#include "demo_data/helicopter_textures.hpp"

#include <algorithm>
#include <cmath>

#include "core/numeric.hpp"
#include "demo_data/palette_quantizer.hpp"
#include "demo_data/periodic_noise.hpp"

namespace vh::demo {
namespace {

struct Rgb {
    float r, g, b;
};
Rgb scale(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Adding 0.5 makes the cast round to nearest: 0.36 gives 92.3 and so 92. The clamp keeps an
// out-of-range colour from spilling into the neighbouring channel when pack shifts it.
std::uint32_t channel(float v) {
    return static_cast<std::uint32_t>(std::clamp(saturating_cast<int>(v * 255.0f + 0.5f), 0, 255));
}
std::uint32_t pack(Rgb c) { return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b); }

// A picture in true colour, row by row, before it gets its palette.
struct Canvas {
    std::uint32_t width, height;
    std::vector<Rgb> pixels;
    Rgb& at(std::uint32_t x, std::uint32_t y) { return pixels[x + std::size_t{y} * width]; }
};

// Olive paint in two-tone blotches with a little grain.
Canvas camouflage(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    Canvas c{width, height, std::vector<Rgb>(std::size_t{width} * height)};
    const Rgb olive{0.36f, 0.39f, 0.25f}, dark{0.22f, 0.27f, 0.17f};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width);
            const float v = static_cast<float>(y) / static_cast<float>(height);
            // Scaling v by height / width samples the noise at the same step in both directions,
            // so blotches are not stretched. On the 128 x 64 body v runs only from 0 to 0.5.
            const float blotch = fractal_noise(u, v * static_cast<float>(height) / static_cast<float>(width), {4, 3, 0.5f, seed});
            const float grain = hash_unit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), seed + 1) - 0.5f;
            c.at(x, y) = scale(blotch > 0.08f ? dark : olive, 1.0f + 0.07f * grain);
        }
    }
    return c;
}

// Darker seams between panels, with lighter rivet heads along them.
void panel_lines(Canvas& c, const std::vector<std::uint32_t>& columns, const std::vector<std::uint32_t>& rows) {
    // Scales the pixel already there, so the camouflage shows through. Factors multiply where
    // marks overlap: two crossing seams leave 0.62 * 0.62, about 0.38. Columns and rows index the
    // canvas unchecked and must lie inside it; only the rivets, two pixels further on, are tested
    // against the edge.
    const auto seam = [&](std::uint32_t x, std::uint32_t y, bool rivet) {
        c.at(x, y) = scale(c.at(x, y), rivet ? 1.25f : 0.62f);
    };
    for (std::uint32_t x : columns) {
        for (std::uint32_t y = 0; y < c.height; ++y) {
            seam(x, y, false);
            if (x + 2 < c.width && y % 4 == 2) seam(x + 2, y, true);
        }
    }
    for (std::uint32_t y : rows) {
        for (std::uint32_t x = 0; x < c.width; ++x) {
            seam(x, y, false);
            if (y + 2 < c.height && x % 4 == 1) seam(x, y + 2, true);
        }
    }
}

// 3 x 5 digits for the fin's number.
constexpr std::array<std::array<const char*, 5>, 2> kDigits{{
    {"###", "#.#", "#.#", "#.#", "###"},  // 0
    {"###", "..#", ".#.", ".#.", ".#."},  // 7
}};

// The digit is a row of kDigits and not the numeral itself: 0 draws "0" and 1 draws "7". The glyph
// covers 3 * size by 5 * size pixels from left and top, and must fit the canvas because nothing
// clips it.
void paint_digit(Canvas& c, int digit, std::uint32_t left, std::uint32_t top, std::uint32_t size, Rgb ink) {
    for (std::uint32_t row = 0; row < 5; ++row) {
        for (std::uint32_t col = 0; col < 3; ++col) {
            if (kDigits[static_cast<std::size_t>(digit)][row][col] != '#') continue;
            for (std::uint32_t dy = 0; dy < size; ++dy) {
                for (std::uint32_t dx = 0; dx < size; ++dx) c.at(left + col * size + dx, top + row * size + dy) = ink;
            }
        }
    }
}

IndexedImage to_image(const Canvas& c) {
    std::vector<std::uint32_t> rgb(c.pixels.size());
    std::transform(c.pixels.begin(), c.pixels.end(), rgb.begin(), pack);
    return quantize_to_palette(rgb, c.width, c.height);
}

// The same picture under each tone's light: only the palette changes.
void add_toned(std::vector<PartTexture>& out, const std::array<std::string, 4>& names, const IndexedImage& image) {
    for (std::size_t tone = 0; tone < names.size(); ++tone) {
        IndexedImage lit = image;
        for (std::uint32_t& colour : lit.palette) colour = toned_colour(colour, static_cast<int>(tone));
        out.push_back({names[tone], std::move(lit), false});
    }
}

// The body: mapped once from the nose (left) to the tail (right), top of
// the fuselage at the top.
IndexedImage body_texture() {
    Canvas c = camouflage(128, 64, 401);
    panel_lines(c, {13, 27, 40, 55, 70, 86, 101, 117}, {18, 40});
    // Access hatches on the engine bays.
    for (std::uint32_t x = 44; x <= 66; ++x) {
        for (std::uint32_t y : {6u, 15u}) c.at(x, y) = scale(c.at(x, y), 0.65f);
    }
    return to_image(c);
}

IndexedImage fin_texture() {
    Canvas c = camouflage(32, 32, 409);
    panel_lines(c, {3, 28}, {4});
    const Rgb ink{0.78f, 0.78f, 0.70f};
    paint_digit(c, 0, 8, 10, 3, ink);
    // At size 3 the digits cover columns 8 to 16 and 19 to 27, so the second one ends just before
    // the seam at column 28.
    paint_digit(c, 1, 19, 10, 3, ink);  // "07"
    return to_image(c);
}

// Tinted canopy glass with its frames and a streak of reflected sky.
IndexedImage glass_texture() {
    Canvas c{64, 32, std::vector<Rgb>(64 * 32)};
    const Rgb low{0.09f, 0.12f, 0.15f}, high{0.30f, 0.38f, 0.44f}, sky{0.62f, 0.68f, 0.72f};
    const Rgb frame{0.20f, 0.23f, 0.15f};
    for (std::uint32_t y = 0; y < c.height; ++y) {
        for (std::uint32_t x = 0; x < c.width; ++x) {
            const float u = static_cast<float>(x) / 63.0f, v = static_cast<float>(y) / 31.0f;
            Rgb p = mix(high, low, v);
            // Distance from a slanted line that starts at u = 0.55 on the top edge and moves left
            // going down. The sky colour is strongest on the line and fades to nothing at 0.07.
            const float streak = std::fabs(u + 0.6f * v - 0.55f);
            if (streak < 0.07f) p = mix(p, sky, 0.55f * (1.0f - streak / 0.07f));
            const bool bar = x < 2 || x > 61 || (x >= 29 && x <= 31) || y < 2 || y > 29;
            c.at(x, y) = bar ? frame : p;
        }
    }
    return to_image(c);
}

// A rotor blade, root at the left and tip at the right; everything around
// its outline is index 0, which the rasterizer leaves undrawn.
IndexedImage rotor_texture() {
    IndexedImage image;
    image.width = 64;
    image.height = 8;
    image.pixels.assign(64 * 8, 0);
    image.palette[0] = 0x000000;
    image.palette[1] = 0x33373A;  // blade
    image.palette[2] = 0x4B5052;  // leading edge
    image.palette[3] = 0xC9B13F;  // tip stripe
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const float u = static_cast<float>(x) / 63.0f;
            const float across = std::fabs((static_cast<float>(y) + 0.5f) / 8.0f - 0.5f) * 2.0f;
            float width = u < 0.1f ? 0.5f + 5.0f * u : 1.0f;
            // Rounds off the tip. The divisor is slightly more than 0.06, so the root stays
            // positive at u = 1, where the width is about 0.04. The middle rows have across =
            // 0.125, so the last column still ends up empty.
            if (u > 0.94f) width *= std::sqrt(std::max(0.0f, 1.0f - (u - 0.94f) / 0.0601f));
            if (across > width) continue;
            std::uint8_t index = y < 3 ? 2 : 1;
            // Runs after the outline test, so the stripe follows the blade's shape; it covers
            // columns 54 to 57.
            if (u > 0.85f && u < 0.91f) index = 3;
            image.pixels[x + std::size_t{y} * image.width] = index;
        }
    }
    return image;
}

}  // namespace

std::vector<PartTexture> helicopter_textures() {
    std::vector<PartTexture> out;
    add_toned(out, kBodyTextures, body_texture());
    add_toned(out, kFinTextures, fin_texture());
    out.push_back({kGlassTexture, glass_texture(), true});
    out.push_back({kRotorTexture, rotor_texture(), false});
    return out;
}

}  // namespace vh::demo
