#include "demo_data/terrain_generator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/numeric.hpp"
#include "demo_data/field.hpp"
#include "demo_data/palette_quantizer.hpp"
#include "demo_data/periodic_noise.hpp"

namespace vh::demo {
namespace {

constexpr std::uint32_t kSize = kTerrainSize;
constexpr float kSizeF = static_cast<float>(kSize);
constexpr float kTwoPiF = 6.2831853f;
constexpr float kMaxHeight = 60.0f;  // units of height byte 255

// Smooth, large-scale fields are computed on a coarser grid and sampled
// between its cells; this many terrain pixels per coarse cell.
constexpr std::uint32_t kCoarse = 4;

// The flight starts at (0.45, 0.35) of the tile facing +z, and the built-in
// route's markers lie 45, 90 and 135 units ahead; the last is the landing.
constexpr float kStartX = 0.45f * kSizeF;
constexpr float kStartZ = 0.35f * kSizeF;
constexpr float kRidgeZ = kStartZ + 90.0f;
constexpr float kLandingZ = kStartZ + 135.0f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * t; }
float smoothstep(float a, float b, float v) {
    const float t = clamp01((v - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

// Shortest signed distance along one axis of the repeating tile.
float wrapped_delta(float a, float b) {
    float d = std::fmod(a - b, kSizeF);
    if (d > 0.5f * kSizeF) d -= kSizeF;
    if (d < -0.5f * kSizeF) d += kSizeF;
    return d;
}

float coarse_at(const Field& f, std::uint32_t x, std::uint32_t z) {
    constexpr float step = 1.0f / static_cast<float>(kCoarse);
    return f.sample(static_cast<float>(x) * step, static_cast<float>(z) * step);
}

// ---------------------------------------------------------------- heights

// Raw heights lie roughly between 0 and 100 before they are scaled into the
// byte range; below this line is open water.
constexpr float kWaterLine = 10.0f;

// The river: a meandering line across the whole tile along x, repeating
// with it; its centre's z at column x. It crosses the route between the
// start and the first marker.
float river_centre(float x) {
    const float u = x / kSizeF;
    const float wave = [](float w) {
        return 26.0f * std::sin(kTwoPiF * w + 0.9f) + 11.0f * std::sin(kTwoPiF * 3.0f * w + 2.1f) +
               14.0f * gradient_noise(w * 8.0f, 0.5f, 8, 901);
    }(u);
    const float at_route = [](float w) {
        return 26.0f * std::sin(kTwoPiF * w + 0.9f) + 11.0f * std::sin(kTwoPiF * 3.0f * w + 2.1f) +
               14.0f * gradient_noise(w * 8.0f, 0.5f, 8, 901);
    }(kStartX / kSizeF);
    return kStartZ + 30.0f + wave - at_route;
}

// Mountain summits: position, radius and extra height.
struct Peak {
    float x, z, radius, height;
};
constexpr std::array<Peak, 3> kPeaks{{
    {600.0f, 700.0f, 70.0f, 18.0f},
    {200.0f, 900.0f, 60.0f, 14.0f},
    {860.0f, 230.0f, 60.0f, 14.0f},
}};

struct Relief {
    Field height{kSize};
    Field clearing{kSize};  // 1 inside a clearing
};

// Levels the ground around (start x, z): flat within `inner`, blending back
// into the land by `outer`, and no lower than `lowest`. The clearing is
// kept free of trees.
void level_clearing(Relief& relief, const Field& smooth, float z, float inner, float outer, float lowest) {
    const auto cx = saturating_cast<std::int64_t>(kStartX);
    const auto cz = saturating_cast<std::int64_t>(z);
    const float level = std::max(smooth.at(cx, cz), lowest);
    const auto reach = saturating_cast<int>(outer) + 2;
    for (int dz = -reach; dz <= reach; ++dz) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const float d = std::hypot(static_cast<float>(dx), static_cast<float>(dz));
            float& h = relief.height.at(cx + dx, cz + dz);
            h = lerp(h, level, 1.0f - smoothstep(inner, outer, d));
            float& open = relief.clearing.at(cx + dx, cz + dz);
            open = std::max(open, 1.0f - smoothstep(inner - 2.0f, inner + 10.0f, d));
        }
    }
}

Relief raw_heights() {
    // Large-scale shape on the coarse grid: a domain warp that bends ranges
    // and coasts, and the region field that decides plains from mountains.
    constexpr std::uint32_t coarse = kSize / kCoarse;
    const Field warp_u = Field::from(coarse, [](float u, float v) { return 0.05f * fractal_noise(u, v, {3, 4, 0.5f, 11}); });
    const Field warp_v = Field::from(coarse, [](float u, float v) { return 0.05f * fractal_noise(u, v, {3, 4, 0.5f, 12}); });
    const Field region = Field::from(coarse, [&](float u, float v) {
        const float x = u * static_cast<float>(coarse), z = v * static_cast<float>(coarse);
        return fractal_noise(u + warp_u.sample(x, z), v + warp_v.sample(x, z), {2, 5, 0.55f, 21});
    });

    Relief out;
    for (std::uint32_t z = 0; z < kSize; ++z) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const float wu = static_cast<float>(x) / kSizeF + coarse_at(warp_u, x, z);
            const float wv = static_cast<float>(z) / kSizeF + coarse_at(warp_v, x, z);
            const float r = coarse_at(region, x, z);
            const float mountains = smoothstep(-0.3f, 0.25f, r);
            const float rock = eroded_noise(wu, wv, {3, 7, 0.5f, 31}, 1.0f);
            const float range = std::pow(smoothstep(-0.4f, 0.6f, rock), 1.5f);
            float h = 16.0f + 12.0f * r + 8.0f * rock + mountains * range * 95.0f;
            for (const Peak& p : kPeaks) {
                const float dx = wrapped_delta(static_cast<float>(x), p.x);
                const float dz = wrapped_delta(static_cast<float>(z), p.z);
                const float d2 = (dx * dx + dz * dz) / (p.radius * p.radius);
                if (d2 < 9.0f) h += p.height * std::exp(-d2) * (0.6f + 0.6f * rock);
            }
            // A wooded ridge across the route at its middle marker.
            const float across = wrapped_delta(static_cast<float>(z), kRidgeZ + 12.0f * std::sin(static_cast<float>(x) * 0.02f));
            const float along = wrapped_delta(static_cast<float>(x), kStartX) / 160.0f;
            h += 16.0f * std::exp(-across * across / 420.0f - along * along) * (0.8f + 0.5f * rock);
            out.height.at(x, z) = h;
        }
    }

    // The river: a narrow channel below the water line whose banks rise
    // steadily, cutting a valley through whatever stands in its way.
    for (std::uint32_t x = 0; x < kSize; ++x) {
        const float centre = river_centre(static_cast<float>(x));
        const float width = 6.0f + 2.0f * gradient_noise(static_cast<float>(x) / kSizeF * 16.0f, 3.5f, 16, 902);
        for (std::uint32_t z = 0; z < kSize; ++z) {
            const float d = std::fabs(wrapped_delta(static_cast<float>(z), centre));
            const float bank = kWaterLine - 2.0f + 0.4f * std::max(0.0f, d - width) +
                               0.004f * std::max(0.0f, d - width) * std::max(0.0f, d - width);
            float& h = out.height.at(x, z);
            // Smooth minimum, so the valley's shoulders are rounded.
            const float k = 4.0f;
            const float t = clamp01(0.5f + 0.5f * (bank - h) / k);
            h = lerp(bank, h, t) - k * t * (1.0f - t);
        }
    }

    // Level clearings where the helicopter stands: the start, on the river
    // bank, and the landing field at the last marker.
    const Field smooth = out.height.blurred(10, 3);
    level_clearing(out, smooth, kStartZ, 10.0f, 22.0f, kWaterLine + 6.0f);
    level_clearing(out, smooth, kLandingZ, 16.0f, 46.0f, kWaterLine + 8.0f);
    return out;
}

// Heights in units (0 to 60) after scaling, with open water flat at 0.
struct Land {
    Field height{kSize};
    Field depth{kSize};  // water's depth below its surface; 0 on land
    Field clearing{kSize};
    std::vector<std::uint8_t> bytes;
};

Land scale_heights(Relief raw) {
    Land land;
    land.clearing = std::move(raw.clearing);
    float top = kWaterLine + 1.0f;
    for (float h : raw.height.cells()) top = std::max(top, h);
    land.bytes.resize(std::size_t{kSize} * kSize);
    for (std::size_t i = 0; i < land.bytes.size(); ++i) {
        const float h = raw.height.cells()[i];
        if (h < kWaterLine) {
            land.bytes[i] = kWaterHeight;
            land.depth.cells()[i] = kWaterLine - h;
            continue;
        }
        const float t = (h - kWaterLine) / (top - kWaterLine);
        land.bytes[i] = static_cast<std::uint8_t>(std::clamp(saturating_cast<int>(1.0f + t * 254.0f + 0.5f), 1, 255));
        land.height.cells()[i] = t * kMaxHeight;
    }
    return land;
}

// ----------------------------------------------------------------- colour

struct Rgb {
    float r, g, b;
};
Rgb mix(Rgb a, Rgb b, float t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)}; }
Rgb scale(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

std::uint32_t pack(Rgb c) {
    const auto channel = [](float v) {
        return static_cast<std::uint32_t>(saturating_cast<std::int32_t>(clamp01(v) * 255.0f + 0.5f));
    };
    return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

// The sun stands low behind the pilot's left shoulder at the start, so the
// slopes facing the route are lit and the shadows fall away from the view.

// How much sunlight reaches the ground, 1 in the open and 0 in full shadow
// with a soft edge, on a grid of half the terrain's size: walk from each
// cell towards the sun until the ray clears the highest ground.
Field sunlight(const Field& height) {
    const Field half = height.halved();
    Field light(half.size(), 1.0f);
    const float flat = std::hypot(kSunX, kSunZ);
    const float step_x = kSunX / flat, step_z = kSunZ / flat;
    const float rise = 2.0f * kSunY / flat;  // height gained per cell walked (two units)
    float top = 0.0f;
    for (float h : half.cells()) top = std::max(top, h);
    const auto n = static_cast<std::int64_t>(half.size());
    for (std::int64_t z = 0; z < n; ++z) {
        for (std::int64_t x = 0; x < n; ++x) {
            const float h0 = half.at(x, z) + 0.4f;
            float clear = 1.0f;
            for (int s = 1;; ++s) {
                const float walked = static_cast<float>(s);
                const float ray = h0 + rise * walked;
                if (ray > top) break;
                const float ground = half.sample(static_cast<float>(x) + step_x * walked, static_cast<float>(z) + step_z * walked);
                // Penumbra: the shade grows with how far the ground stands
                // above the ray, less sharply the farther the blocker.
                clear = std::min(clear, 1.0f - clamp01((ground - ray) / (0.6f + 0.15f * walked)));
                if (clear <= 0.0f) break;
            }
            light.at(x, z) = clear;
        }
    }
    return light;
}

// Crop colours of the fields.
constexpr std::array<Rgb, 7> kCrops{{
    {0.72f, 0.64f, 0.38f},  // ripe grain
    {0.45f, 0.36f, 0.26f},  // ploughed earth
    {0.34f, 0.49f, 0.20f},  // young crop
    {0.44f, 0.52f, 0.27f},  // pasture
    {0.60f, 0.58f, 0.34f},  // hay
    {0.29f, 0.42f, 0.19f},  // clover
    {0.55f, 0.45f, 0.30f},  // stubble
}};

// Farmland is laid out in rectangles on a 16-unit grid (64 cells across the
// tile, so the pattern repeats with it): column strips of 1 to 4 cells, each
// split into fields of 1 to 3 cells along z.
struct FieldCell {
    std::uint32_t id;
    float edge;   // distance to the field's nearest border, units
    bool along_x; // furrows run along x
};

constexpr std::int32_t kFieldCell = 16;
constexpr std::int32_t kFieldCells = static_cast<std::int32_t>(kSize) / kFieldCell;

std::int32_t cell_wrap(std::int32_t i) { return ((i % kFieldCells) + kFieldCells) % kFieldCells; }

bool column_starts(std::int32_t i) { return cell_wrap(i) % 4 == 0 || hash_unit(cell_wrap(i), 0, 131) < 0.35f; }
bool row_starts(std::int32_t column, std::int32_t j) {
    return cell_wrap(j) % 3 == 0 || hash_unit(column, cell_wrap(j), 137) < 0.4f;
}

FieldCell farm_field(float x, float z) {
    const float cell = static_cast<float>(kFieldCell);
    const auto i = saturating_cast<std::int32_t>(std::floor(x / cell));
    std::int32_t left = i;
    while (!column_starts(left)) --left;
    std::int32_t right = i + 1;
    while (!column_starts(right)) ++right;
    const std::int32_t column = cell_wrap(left);
    const float shift = hash_unit(column, 1, 139) * cell;
    const auto j = saturating_cast<std::int32_t>(std::floor((z + shift) / cell));
    std::int32_t top = j;
    while (!row_starts(column, top)) --top;
    std::int32_t bottom = j + 1;
    while (!row_starts(column, bottom)) ++bottom;
    const float edge_x = std::min(x - static_cast<float>(left) * cell, static_cast<float>(right) * cell - x);
    const float zs = z + shift;
    const float edge_z = std::min(zs - static_cast<float>(top) * cell, static_cast<float>(bottom) * cell - zs);
    const std::uint32_t id = hash32(column, cell_wrap(top), 149);
    return {id, std::min(edge_x, edge_z), (right - left) < (bottom - top)};
}

std::vector<std::uint32_t> paint(const Land& land) {
    const Field& h = land.height;
    const Field relief_base = h.blurred(12, 3);
    Field wet(kSize);
    for (std::size_t i = 0; i < wet.cells().size(); ++i) wet.cells()[i] = land.depth.cells()[i] > 0.0f ? 1.0f : 0.0f;
    const Field near_water = wet.blurred(9, 3);
    const Field light = sunlight(h);
    const float sun_len = std::sqrt(kSunX * kSunX + kSunY * kSunY + kSunZ * kSunZ);

    constexpr std::uint32_t coarse = kSize / kCoarse;
    const Field moisture_base = Field::from(coarse, [](float u, float v) { return fractal_noise(u, v, {4, 4, 0.5f, 51}); });
    const Field woods = Field::from(coarse, [](float u, float v) { return fractal_noise(u, v, {6, 3, 0.5f, 97}); });
    const Field heath = Field::from(coarse, [](float u, float v) { return fractal_noise(u, v, {12, 3, 0.5f, 98}); });
    const Field meadow = Field::from(coarse, [](float u, float v) { return fractal_noise(u, v, {16, 3, 0.5f, 99}); });
    const Field farmland = Field::from(coarse, [](float u, float v) { return fractal_noise(u, v, {5, 3, 0.5f, 111}); });
    const Field snow_noise = Field::from(coarse, [](float u, float v) { return fractal_noise(u, v, {16, 2, 0.5f, 81}); });
    const Field wobble_x = Field::from(coarse, [](float u, float v) { return 3.0f * fractal_noise(u, v, {16, 2, 0.5f, 141}); });
    const Field wobble_z = Field::from(coarse, [](float u, float v) { return 3.0f * fractal_noise(u, v, {16, 2, 0.5f, 143}); });

    std::vector<std::uint32_t> out(std::size_t{kSize} * kSize);
    for (std::uint32_t z = 0; z < kSize; ++z) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSizeF;
            const float v = static_cast<float>(z) / kSizeF;
            const float grain = hash_unit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(z), 7) - 0.5f;
            const float depth = land.depth.at(x, z);
            const float shadow = light.sample(0.5f * static_cast<float>(x), 0.5f * static_cast<float>(z));
            const float patch = fractal_noise(u, v, {32, 3, 0.5f, 71});
            Rgb c;
            if (depth > 0.0f) {
                // Open water: darker with depth, a faint ripple, the
                // mountains' shade on it.
                const Rgb deep{0.07f, 0.16f, 0.24f}, shallow{0.24f, 0.37f, 0.36f};
                c = mix(deep, shallow, std::exp(-depth / 1.6f));
                c = scale(c, (0.95f + 0.06f * patch + 0.03f * grain) * (0.7f + 0.3f * shadow));
                out[x + std::size_t{z} * kSize] = pack(c);
                continue;
            }
            const float hh = h.at(x, z);
            const float gx = 0.5f * (h.at(x + 1, z) - h.at(x - 1, z));
            const float gz = 0.5f * (h.at(x, z + 1) - h.at(x, z - 1));
            const float slope = std::hypot(gx, gz);
            const float relief = hh - relief_base.at(x, z);
            const float moisture = clamp01(0.5f + 0.45f * coarse_at(moisture_base, x, z) + 0.9f * near_water.at(x, z) -
                                           0.04f * relief - 0.006f * hh);
            const float clearing = land.clearing.at(x, z);

            const float snow_line = 44.0f + 6.0f * coarse_at(snow_noise, x, z) + 6.0f * slope;
            const float rock_slope = 0.95f + 0.3f * patch;
            if (hh > snow_line && slope < 1.7f) {
                c = scale(Rgb{0.92f, 0.93f, 0.96f}, 0.97f + 0.06f * grain);
            } else if (slope > rock_slope || hh > 37.0f + 5.0f * patch) {
                const float strata = std::sin(hh * 1.7f + 4.0f * patch);
                c = mix(Rgb{0.45f, 0.42f, 0.38f}, Rgb{0.58f, 0.54f, 0.47f}, 0.5f + 0.5f * patch);
                c = scale(c, 0.92f + 0.08f * strata + 0.24f * grain);
            } else if (hh < 1.0f + 0.7f * patch && slope < 0.7f && near_water.at(x, z) > 0.02f) {
                c = scale(Rgb{0.74f, 0.68f, 0.50f}, 0.95f + 0.12f * grain);
            } else if (clearing < 0.5f && moisture + 0.35f * coarse_at(woods, x, z) + 0.2f * patch > 0.55f && hh < 36.0f) {
                // Forest: a canopy of round crowns lit from the sun's side.
                const CellSample tree = cellular_noise(u, v, 340, 101);
                const CellSample lit = cellular_noise(u + kSunX * 0.0004f, v + kSunZ * 0.0004f, 340, 101);
                const float crown = clamp01(1.0f - tree.distance / 0.75f);
                const float side = clamp01(1.0f - lit.distance / 0.75f) - crown;
                const Rgb leaf = mix(Rgb{0.18f, 0.30f, 0.12f}, Rgb{0.10f, 0.20f, 0.12f}, smoothstep(8.0f, 26.0f, hh));
                c = scale(leaf, 0.55f + 0.55f * crown + 0.6f * side + 0.1f * grain);
            } else {
                // Open ground: meadow whose green follows the moisture, and
                // fields on the level plains.
                const float lush = clamp01(moisture + 0.5f * coarse_at(meadow, x, z));
                c = mix(Rgb{0.64f, 0.58f, 0.36f}, Rgb{0.28f, 0.44f, 0.18f}, lush);
                c = mix(c, Rgb{0.50f, 0.50f, 0.38f}, 0.35f * clamp01(coarse_at(heath, x, z) * 2.0f));
                if (slope < 0.3f && hh < 24.0f && (coarse_at(farmland, x, z) > 0.0f || clearing > 0.5f)) {
                    const float fx = static_cast<float>(x) + coarse_at(wobble_x, x, z);
                    const float fz = static_cast<float>(z) + coarse_at(wobble_z, x, z);
                    const FieldCell field = farm_field(fx, fz);
                    if (field.edge < 1.1f) {
                        c = Rgb{0.25f, 0.34f, 0.16f};  // hedgerow
                    } else {
                        c = mix(c, kCrops[field.id % kCrops.size()], 0.85f);
                        const float furrow = std::sin((field.along_x ? fz : fx) * 2.6f);
                        c = scale(c, 0.97f + 0.05f * furrow);
                    }
                }
                c = scale(c, 0.93f + 0.07f * patch + 0.14f * grain);
                // Lone trees and copses, more of them where the ground is wet.
                const CellSample tree = cellular_noise(u, v, 340, 101);
                const float density = 0.03f + 0.22f * moisture * moisture;
                if (clearing < 0.5f && static_cast<float>(tree.id & 0xFFFF) / 65535.0f < density && tree.distance < 0.62f) {
                    const float crown = 1.0f - tree.distance / 0.62f;
                    c = scale(Rgb{0.16f, 0.27f, 0.11f}, 0.7f + 0.5f * crown + 0.1f * grain);
                }
            }

            // Baked sunlight: Lambert from the slope's normal, the cast
            // shadow, and a little occlusion in the hollows.
            const float nlen = std::sqrt(gx * gx + 1.0f + gz * gz);
            const float diffuse = std::max(0.0f, (-gx * kSunX + kSunY - gz * kSunZ) / (nlen * sun_len));
            const float hollow = std::clamp(1.0f + 0.03f * relief, 0.72f, 1.08f);
            c = scale(c, (0.40f + 0.85f * diffuse * shadow) * hollow);
            out[x + std::size_t{z} * kSize] = pack(c);
        }
    }
    return out;
}

}  // namespace

DemoTerrain generate_terrain() {
    const Land land = scale_heights(raw_heights());
    DemoTerrain terrain;
    terrain.height.width = kSize;
    terrain.height.height = kSize;
    terrain.height.pixels = land.bytes;
    // A grey ramp, so the height layer reads as a picture in any viewer.
    for (std::uint32_t i = 0; i < 256; ++i) terrain.height.palette[i] = (i << 16) | (i << 8) | i;
    terrain.colour = quantize_to_palette(paint(land), kSize, kSize);
    return terrain;
}

}  // namespace vh::demo
