// The 3DO1 reader on fuzzed entries: the first entry of the input is loaded
// into a model, then the second appended to it; every entry, these two
// included, is in the archive the reader takes its textures from. What
// loads is drawn once.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formats/model_3do.hpp"
#include "render/rasterizer.hpp"
#include "support/check.hpp"
#include "support/entries.hpp"
#include "support/errors.hpp"
#include "support/memory_file.hpp"
#include "support/values.hpp"

namespace {

using namespace vh;

constexpr std::string_view kNames[] = {"PART.3DO", "OTHER.3DO", "SKIN.PCX", "GLASS.PCX", "ROTOR.LZP", "ABCDEFGHIJKL"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    fuzz::FuzzInput in({data, size});
    const auto spin = static_cast<PartSpin>(in.u8() % 3);
    const std::array<float, 3> offset{fuzz::geometric(in), fuzz::geometric(in), fuzz::geometric(in)};
    const auto entries = fuzz::read_entries(in, kNames, 16);
    if (entries.empty()) return 0;
    auto archive = ResourceArchive::open(file.hold(fuzz::archive_of(entries)));
    FUZZ_CHECK(archive.has_value());

    AircraftModel model;
    TextureTable textures(*archive);
    for (std::size_t part = 0; part < 2 && part < entries.size(); ++part) {
        const std::size_t materials_before = model.materials.size();
        const std::size_t triangles_before = model.triangles.size();
        auto loaded = load_model(model, textures, entries[part].data, offset, spin);
        if (!loaded) {
            FUZZ_CHECK(fuzz::is_model_error(loaded.error().message));
            return 0;
        }
        for (std::size_t t = triangles_before; t < model.triangles.size(); ++t) {
            const ModelTriangle& triangle = model.triangles[t];
            // A part's faces name only the materials the same part added.
            FUZZ_CHECK(triangle.material >= materials_before && triangle.material < model.materials.size());
            FUZZ_CHECK(triangle.spin == spin && std::memcmp(triangle.offset.data(), offset.data(), sizeof offset) == 0);
        }
        for (std::size_t m = materials_before; m < model.materials.size(); ++m) {
            if (const auto& texture = model.materials[m].texture)
                FUZZ_CHECK(texture->pixels.size() == std::uint64_t{texture->width} * texture->height);
        }
    }
    Framebuffer framebuffer(96, 64);
    draw_aircraft(model, framebuffer, 30.0f, 0.93f * 64, 0.3f, 3.0f, 24.0f, 1.0f);
    return 0;
}
