#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace vh::fuzz {

// The seed folder of one target.
class SeedDir {
public:
    SeedDir(const std::filesystem::path& root, std::string_view target);
    void add(std::string_view name, std::span<const std::uint8_t> bytes);
    void add(std::string_view name, std::string_view text);

private:
    std::filesystem::path dir_;
};

// A geometric value as the fuzzed models and scenes read it: tag byte 0 (a
// modest value), then the value in steps of 1/64 as a little-endian 16-bit
// integer.
inline void put_geometric(std::vector<std::uint8_t>& out, float value) {
    const auto v = static_cast<std::int16_t>(std::lround(value * 64.0f));
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
}

// Each writes the seeds of the targets of one part of the program.
void write_terrain_seeds(const std::filesystem::path& root);
void write_training_seeds(const std::filesystem::path& root);
void write_aircraft_seeds(const std::filesystem::path& root);
void write_render_seeds(const std::filesystem::path& root);

inline std::vector<std::function<void(const std::filesystem::path&)>> seed_writers() {
    return {write_terrain_seeds, write_training_seeds, write_aircraft_seeds, write_render_seeds};
}

}  // namespace vh::fuzz
