// Seeds for the view targets: frames over a small hilly terrain, from the
// chase and cockpit views, at ordinary and tiny sizes.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "seeds.hpp"

namespace vh::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame as fuzzed_scene reads it: size, flags, flight, orbit, rotor,
// terrain, then a model of one flat and one textured material and two
// triangles.
Bytes scene(std::uint8_t width, std::uint8_t height, bool chase, bool completed, float heading, float target_z) {
    Bytes in = {width, height, static_cast<std::uint8_t>((chase ? 1 : 0) | (completed ? 2 : 0))};
    for (float v : {10.0f, 12.0f, 20.0f, heading, 10.0f, target_z, -0.2f, 0.16f, 0.7f}) put_geometric(in, v);
    in.insert(in.end(), {31, 31, 64});  // a 32 x 32 terrain repeating 64 bytes
    for (int i = 0; i < 64; ++i) in.push_back(static_cast<std::uint8_t>(100 + 90 * std::sin(i * 0.4)));
    in.insert(in.end(), {1, 0x00, 0x40, 0x80, 0xC0, 0x00, 0x01, 0x10, 0x20, 0x30, 0x00, 1, 1, 1, 2, 3, 0});
    in.push_back(2);
    for (int t = 0; t < 2; ++t) {
        in.push_back(static_cast<std::uint8_t>(t));
        in.push_back(static_cast<std::uint8_t>(t));
        for (float o : {0.0f, 0.0f, 0.0f}) put_geometric(in, o);
        const float corners[3][3] = {{-2, 0, -3}, {2, 0, -3}, {0, 1, 3}};
        const auto lift = static_cast<float>(t);
        for (const auto& c : corners)
            for (float v : {c[0] > 0 ? 1.0f : 0.0f, c[2] > 0 ? 1.0f : 0.0f, c[0], c[1] + lift, c[2]}) put_geometric(in, v);
    }
    return in;
}

}  // namespace

void write_render_seeds(const std::filesystem::path& root) {
    for (const char* target : {"fuzz_view", "fuzz_view_reference"}) {
        SeedDir seeds(root, target);
        seeds.add("chase", scene(160, 90, true, false, 0.3f, 100.0f));
        seeds.add("cockpit", scene(120, 80, false, false, 2.0f, -40.0f));
        seeds.add("completed", scene(64, 64, true, true, 5.5f, 30.0f));
        seeds.add("narrow", scene(31, 140, true, false, 1.0f, 50.0f));
        seeds.add("smallest-drawn", scene(32, 32, true, false, 0.0f, 24.0f));
        seeds.add("one-pixel", scene(1, 1, true, false, 0.0f, 24.0f));
        seeds.add("empty", scene(0, 0, false, false, 0.0f, 24.0f));
    }
    // The reference target reads a covered rectangle after the scene: one
    // over the helicopter, as a screen panel lies.
    SeedDir covered(root, "fuzz_view_reference");
    Bytes panel = scene(160, 90, true, false, 0.3f, 100.0f);
    panel.insert(panel.end(), {20, 0, 30, 0, 140, 0, 60, 0});  // left, top, right, bottom
    covered.add("panel", panel);
}

}  // namespace vh::fuzz
