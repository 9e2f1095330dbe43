/*
 * Samples, halves and blurs a square grid that wraps at its edges. Cells are reached through at(),
 * which masks the coordinates, so the loops can step past an edge or start at a negative index
 * without special cases.
 */
#include "demo_data/field.hpp"

#include <cmath>
#include <algorithm>

#include "core/numeric.hpp"
#include "core/verify.hpp"

namespace vh::demo {

Field::Field(std::uint32_t size, float value) : size_(size), cells_(std::size_t{size} * size, value) {
    // Rejects 0 and, say, 6 (6 & 5 is 4) but accepts 1. Halving a field of size 1 asks for size 0
    // and so fails here.
    VH_VERIFY(size != 0 && (size & (size - 1)) == 0);  // a power of two
}

float Field::sample(float x, float z) const {
    // Floor rather than truncation keeps the fractions from going negative: with size 8, x = -0.25
    // gives column -1, which wraps to 7, and tx = 0.75, so column 0 weighs three times as much as
    // column 7.
    const float fx = std::floor(x);
    const float fz = std::floor(z);
    const auto ix = saturating_cast<std::int64_t>(fx);
    const auto iz = saturating_cast<std::int64_t>(fz);
    const float tx = x - fx;
    const float tz = z - fz;
    const float top = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * tx;
    const float bottom = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * tx;
    return top + (bottom - top) * tz;
}

Field Field::halved() const {
    Field half(size_ / 2);
    const auto n = static_cast<std::int64_t>(half.size());
    for (std::int64_t z = 0; z < n; ++z) {
        for (std::int64_t x = 0; x < n; ++x) {
            half.at(x, z) = 0.25f * (at(2 * x, 2 * z) + at(2 * x + 1, 2 * z) + at(2 * x, 2 * z + 1) +
                                     at(2 * x + 1, 2 * z + 1));
        }
    }
    return half;
}

Field Field::blurred(std::uint32_t radius, int passes) const {
    Field a = *this;
    Field b(size_);
    const auto n = static_cast<std::int64_t>(size_);
    const auto r = static_cast<std::int64_t>(radius);
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    std::vector<double> sums(size_);
    for (int pass = 0; pass < passes; ++pass) {
        // Along each row: a running sum over the wrapped window.
        for (std::int64_t z = 0; z < n; ++z) {
            double sum = 0.0;
            for (std::int64_t k = -r; k <= r; ++k) sum += a.at(k, z);
            for (std::int64_t x = 0; x < n; ++x) {
                b.at(x, z) = static_cast<float>(sum) * scale;
                // Slides the window: for r = 1 at x = 0 the sum holds cells -1, 0 and 1; adding 2
                // and dropping -1 leaves 0, 1 and 2 for x = 1.
                sum += a.at(x + r + 1, z) - a.at(x - r, z);
            }
        }
        // Along the columns: one running sum per column, moved a row at a
        // time so memory is read in order.
        std::fill(sums.begin(), sums.end(), 0.0);
        for (std::int64_t k = -r; k <= r; ++k) {
            for (std::int64_t x = 0; x < n; ++x) sums[static_cast<std::size_t>(x)] += b.at(x, k);
        }
        for (std::int64_t z = 0; z < n; ++z) {
            for (std::int64_t x = 0; x < n; ++x) {
                double& sum = sums[static_cast<std::size_t>(x)];
                // The sums read only b, which is complete by now, so a can be overwritten and
                // serves as the next pass's input.
                a.at(x, z) = static_cast<float>(sum) * scale;
                sum += b.at(x, z + r + 1) - b.at(x, z - r);
            }
        }
    }
    return a;
}

}  // namespace vh::demo
