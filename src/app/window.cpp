/*
 * Reads the steady clock and measures the time between two of its instants.
 */
#include "app/window.hpp"

#include <chrono>

namespace vh {

std::int64_t SteadyClock::now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

float seconds_between(std::int64_t earlier_ns, std::int64_t later_ns) {
    // Instants in reverse order give 0, not a negative time.
    const std::int64_t d = later_ns > earlier_ns ? later_ns - earlier_ns : 0;
    // Split before the conversion, as a float holds few digits: 2'500'000'000 gives 2 + 0.5.
    return static_cast<float>(d / 1'000'000'000) + static_cast<float>(d % 1'000'000'000) / 1e9f;
}

}  // namespace vh
