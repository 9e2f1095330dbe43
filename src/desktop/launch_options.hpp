#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vh {

// The archive every runner reads, relative to the working directory.
inline constexpr const char* kArchivePath = "RESOURCE.RES";

// What the flight options of the command line set.
struct LaunchOptions {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool demo = false;
    bool smoke = false;
    bool chase_view = true;
    std::optional<std::string> training_path;
    // Where --record writes the flight record; none when not recording.
    std::optional<std::string> record_path;
    // --force: an existing file at the record's path may be replaced.
    bool force = false;
    // --replay: the flight record to watch again, instead of flying.
    std::optional<std::string> replay_path;
    // --edit-route: the route file to edit on the terrain's map.
    std::optional<std::string> edit_route_path;

    bool operator==(const LaunchOptions&) const = default;
};

}  // namespace vh
