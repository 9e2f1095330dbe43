#include "render/sky_gradient.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/numeric.hpp"
#include "render/colour.hpp"
#include "render/view_constants.hpp"

namespace vh {

std::uint32_t SkyGradient::weight(float horizon, std::uint32_t row) {
    // fmax ignores a horizon that is not a number: the divisor is then 1.
    const float share = std::fmin(1.0f, static_cast<float>(row) / std::fmax(horizon, 1.0f));
    return saturating_cast<std::uint32_t>(256.0f * share);
}

SkyGradient::SkyGradient(float horizon, std::uint32_t frame_height) {
    for (std::uint32_t t = 0; t < kSteps; ++t) colour_[t] = blend(kSkyTopColour, kSkyHorizonColour, t);
    // Row 0 has weight 0. Walk down until the weight reaches 256 (at the
    // horizon) or the frame ends; one weight per row above the horizon.
    std::uint32_t reached = 0;
    first_row_[0] = 0;
    for (std::uint32_t row = 1; row < frame_height && reached < kSteps - 1; ++row) {
        const std::uint32_t w = weight(horizon, row);
        while (reached < w) first_row_[++reached] = row;
    }
    while (reached < kSteps - 1) first_row_[++reached] = frame_height;
    first_row_[kSteps] = std::numeric_limits<std::uint64_t>::max();
}

std::uint32_t SkyGradient::step_of(std::uint32_t row) const {
    // The last step whose first row is not below `row`.
    const auto it = std::upper_bound(first_row_.begin(), first_row_.begin() + kSteps, std::uint64_t{row});
    return static_cast<std::uint32_t>(it - first_row_.begin()) - 1;
}

}  // namespace vh
