// What the drawing benchmarks fly over: the demo data set's terrain and
// helicopter, and the built-in route.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "demo_data/demo_archive.hpp"
#include "formats/aircraft_model.hpp"
#include "training/builtin_route.hpp"
#include "training/route.hpp"
#include "world/helicopter.hpp"
#include "world/terrain.hpp"

namespace vh::bench {

struct DemoWorld {
    Terrain terrain;
    AircraftModel helicopter;
};

// The demo archive in a temporary file, for reading as the program reads
// RESOURCE.RES; the caller removes it.
inline std::filesystem::path write_demo_archive() {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bench_demo_" + std::to_string(::getpid()) + ".res");
    const std::vector<std::uint8_t> bytes = demo::build_demo_archive();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline const DemoWorld& demo_world() {
    static const DemoWorld loaded = [] {
        const std::filesystem::path path = write_demo_archive();
        auto terrain = Terrain::load(path.string());
        auto helicopter = load_aircraft(path.string());
        std::filesystem::remove(path);
        if (!terrain || !helicopter) {
            std::fprintf(stderr, "%s\n", (terrain ? helicopter.error() : terrain.error()).c_str());
            std::exit(1);
        }
        return DemoWorld{std::move(*terrain), std::move(*helicopter)};
    }();
    return loaded;
}

// The route the program flies by default: three waypoints and a landing.
inline const TrainingRoute& builtin_route() {
    static const TrainingRoute parsed = [] {
        auto r = parse_training_route(
            {reinterpret_cast<const std::uint8_t*>(kBuiltInRoute.data()), kBuiltInRoute.size()});
        if (!r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            std::exit(1);
        }
        return std::move(*r);
    }();
    return parsed;
}

// The HUD's text scale the program uses for a framebuffer width.
inline std::uint32_t text_scale_for(std::uint32_t width) { return width / 640 > 1 ? width / 640 : 1; }

}  // namespace vh::bench
