// Writes the seed corpus of every fuzz target, made with the project's own
// writers: seeds/<target>/<name> under the folder given on the command line.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/archive_writer.hpp"
#include "seeds.hpp"

namespace vh::fuzz {

SeedDir::SeedDir(const std::filesystem::path& root, std::string_view target) : dir_(root / target) {
    std::filesystem::create_directories(dir_);
}

void SeedDir::add(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (auto written = write_bytes_file((dir_ / name).string(), bytes); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        std::exit(1);
    }
}

void SeedDir::add(std::string_view name, std::string_view text) {
    add(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vh::fuzz

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const auto& add : vh::fuzz::seed_writers()) add(root);
    return 0;
}
