// The digests of whole frames drawn in the benchmarks' poses over a flight
// archive: the browser's module and the native program must draw the same
// pixels, so they must print the same lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/flight_context.hpp"
#include "core/digest.hpp"
#include "core/result.hpp"
#include "render_poses.hpp"
#include "training/training_flight.hpp"

namespace vh::test {

// One line per pose and frame size: "cruise 1280x720 <digest>". The odd
// size leaves columns past the last group of lanes.
inline TextResult<std::vector<std::string>> pose_digests(const std::string& archive_path) {
    std::vector<std::string> lines;
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1280, 720}, {333, 201}};
    for (const auto& [w, h] : sizes) {
        TrainingFlight loaded = VH_TRY(load_training_flight(archive_path, std::nullopt));
        FlightContext context = make_flight_context(std::move(loaded), w, h, true, false);
        for (const auto& [name, pose_of] : bench::kPoses) {
            bench::draw_pose(context, pose_of(context), 1.0f);
            const std::vector<std::uint32_t>& pixels = context.framebuffer.pixels;
            Digest digest;
            digest.add(std::span(reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size() * 4));
            lines.push_back(std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h) + " " +
                            digest.hex());
        }
    }
    return lines;
}

}  // namespace vh::test
