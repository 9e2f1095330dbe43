/*
 * Draws an aircraft model in plain scalar code, giving the picture that the tests compare the
 * rasterizer's output with. All vertices are turned, offset and projected first, because the box
 * around them sizes a depth buffer local to the call. Triangles are then filled in model order
 * against that buffer, so at equal depth the earlier one stays.
 */
#include "reference_rasterizer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numeric.hpp"

namespace vh::test {
namespace {

struct Point {
    float sx, sy, d, u, v;
};

// Projected coordinates may be negative, huge or infinite, where a plain static_cast to an
// unsigned type would be undefined.
std::uint32_t sat(float v) { return saturating_cast<std::uint32_t>(v); }

}  // namespace

void draw_aircraft_reference(const AircraftModel& model, Framebuffer& fb, float horizon, float focal, float view_yaw,
                             float eye_height, float distance, float rotor_phase) {
    const std::uint32_t W = fb.width, H = fb.height;
    const float cr = std::cos(rotor_phase), sr = std::sin(rotor_phase);
    const float cg = std::cos(view_yaw), sg = std::sin(view_yaw);

    std::vector<std::array<Point, 3>> projected;
    for (const ModelTriangle& t : model.triangles) {
        std::array<Point, 3> p;
        for (std::size_t i = 0; i < 3; ++i) {
            const ModelVertex& v = t.vertices[i];
            float x1 = v.x, y1 = v.y, z1 = v.z;
            // The main rotor turns about y: a quarter turn takes (1, 0, 0) to (0, 0, -1). Other
            // spinning parts turn about x, taking (0, 1, 0) to (0, 0, 1). The offset must come
            // afterwards, or parts would circle the model's origin.
            if (t.spin == PartSpin::MainRotor) {
                x1 = v.x * cr + v.z * sr;
                z1 = v.z * cr - v.x * sr;
            } else if (t.spin != PartSpin::Fixed) {
                y1 = v.y * cr - v.z * sr;
                z1 = v.z * cr + v.y * sr;
            }
            const float x2 = x1 + t.offset[0], y2 = y1 + t.offset[1], z2 = z1 + t.offset[2];
            const float d = z2 * cg + x2 * sg + distance;
            const float sx = static_cast<float>(W) * 0.5f + focal * (x2 * cg - z2 * sg) / d;
            const float sy = horizon + focal * (eye_height - y2 - 1.25f) / d;
            p[i] = {sx, sy, d, v.u, v.v};
        }
        projected.push_back(p);
    }

    std::uint32_t xmin = W, ymin = H, xmax = 0, ymax = 0;
    for (const auto& p : projected) {
        for (const Point& q : p) {
            xmin = std::min(xmin, sat(std::floor(q.sx)));
            ymin = std::min(ymin, sat(std::floor(q.sy)));
            xmax = std::min(W, std::max(xmax, sat(std::ceil(q.sx))));
            ymax = std::min(H, std::max(ymax, sat(std::ceil(q.sy))));
        }
    }
    // Unsigned subtraction would wrap for an empty model or one wholly off screen, hence the test.
    const std::size_t bw = xmax > xmin ? xmax - xmin : 0;
    const std::size_t bh = ymax > ymin ? ymax - ymin : 0;
    // Cells hold inverse depth, larger being nearer. Zero means infinitely far, so points with
    // negative depth never pass.
    std::vector<float> depth(bw * bh, 0.0f);

    for (std::size_t n = 0; n < projected.size(); ++n) {
        const auto& [p0, p1, p2] = projected[n];
        const ModelMaterial& material = model.materials.at(model.triangles[n].material);
        // Twice the signed area. Dividing the weights by it cancels the sign, so both windings
        // fill.
        const float A = (p1.sx - p0.sx) * (p2.sy - p0.sy) - (p2.sx - p0.sx) * (p1.sy - p0.sy);
        if (std::fabs(A) < 0.01f) continue;
        const std::uint32_t row0 = std::max(ymin, sat(std::floor(std::min({p0.sy, p1.sy, p2.sy}))));
        const std::uint32_t row1 = std::min(ymax, sat(std::ceil(std::max({p0.sy, p1.sy, p2.sy}))));
        const std::uint32_t col0 = std::max(xmin, sat(std::floor(std::min({p0.sx, p1.sx, p2.sx}))));
        const std::uint32_t col1 = std::min(xmax, sat(std::ceil(std::max({p0.sx, p1.sx, p2.sx}))));
        const IndexedImage* tex = material.texture ? &*material.texture : nullptr;
        float tw1 = 0, th1 = 0;
        bool draw_zero = true;
        if (tex) {
            tw1 = static_cast<float>(tex->width - 1);
            th1 = static_cast<float>(tex->height - 1);
            draw_zero = !material.transparent_zero && tex->palette[0] != 0x0000FF;
        }
        for (std::uint32_t y = row0; y < row1; ++y) {
            for (std::uint32_t x = col0; x < col1; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // Each weight belongs to the vertex opposite its edge; zero counts as inside, so
                // centres on an edge are drawn.
                const float w0 = ((py - p1.sy) * (p2.sx - p1.sx) - (px - p1.sx) * (p2.sy - p1.sy)) / A;
                const float w1 = ((py - p2.sy) * (p0.sx - p2.sx) - (px - p2.sx) * (p0.sy - p2.sy)) / A;
                const float w2 = ((py - p0.sy) * (p1.sx - p0.sx) - (px - p0.sx) * (p1.sy - p0.sy)) / A;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // Another order of summing could change the last bit, and with it which of two
                // coinciding triangles wins.
                const float iz = (w0 / p0.d + w1 / p1.d) + w2 / p2.d;
                float& cell = depth.at((y - ymin) * bw + (x - xmin));
                // Written negated so that a NaN from a vertex at the eye is rejected too.
                if (!(iz > cell)) continue;
                std::uint32_t colour = material.colour;
                if (tex) {
                    // Interpolates u / d, then divides by inverse depth: halfway between u = 0 at
                    // depth 1 and u = 1 at depth 3 gives 0.25.
                    float u = (w0 * p0.u / p0.d + w1 * p1.u / p1.d + w2 * p2.u / p2.d) / iz;
                    float v = (w0 * p0.v / p0.d + w1 * p1.v / p1.d + w2 * p2.v / p2.d) / iz;
                    u = std::clamp(u, 0.0f, 1.0f);
                    v = std::clamp(v, 0.0f, 1.0f);
                    const std::uint32_t tx = sat(std::round(u * tw1));
                    const std::uint32_t ty = sat(std::round(v * th1));
                    const std::uint8_t texel = tex->pixels.at(std::size_t{ty} * tex->width + tx);
                    // Leaves before the depth write, so a see-through texel hides nothing drawn
                    // later behind it.
                    if (texel == 0 && !draw_zero) continue;
                    colour = tex->palette[texel];
                }
                cell = iz;
                fb.pixels.at(std::size_t{y} * W + x) = colour;
            }
        }
    }
}

}  // namespace vh::test
