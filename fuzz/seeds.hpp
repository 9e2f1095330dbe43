#pragma once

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

// Each writes the seeds of the targets of one part of the program.
void write_terrain_seeds(const std::filesystem::path& root);
void write_training_seeds(const std::filesystem::path& root);
void write_aircraft_seeds(const std::filesystem::path& root);
void write_render_seeds(const std::filesystem::path& root);

inline std::vector<std::function<void(const std::filesystem::path&)>> seed_writers() {
    return {write_terrain_seeds, write_training_seeds, write_aircraft_seeds, write_render_seeds};
}

}  // namespace vh::fuzz
