// The helicopter assembly on an archive built around fuzzed entries (the
// twelve parts and their textures). What assembles is drawn once.
#include <cstdint>
#include <string>

#include "render/rasterizer.hpp"
#include "support/aircraft_names.hpp"
#include "support/check.hpp"
#include "support/entries.hpp"
#include "support/errors.hpp"
#include "support/memory_file.hpp"
#include "world/helicopter.hpp"

namespace {

using namespace vh;

// "Aircraft: " and a data-layer message, or a part's entry name, ": " and
// the message.
bool is_aircraft_error(std::string_view m) {
    if (!m.starts_with("Aircraft: ")) return false;
    m.remove_prefix(10);
    if (m == "invalid 3DO attachment" || fuzz::is_model_error(m)) return true;
    for (std::string_view part : fuzz::kAircraftNames)
        if (m.starts_with(part) && m.substr(part.size()).starts_with(": ") &&
            fuzz::is_model_error(m.substr(part.size() + 2)))
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile file;
    fuzz::FuzzInput in({data, size});
    const auto entries = fuzz::read_entries(in, fuzz::kAircraftNames, 32);
    auto model = load_aircraft(file.hold(fuzz::archive_of(entries)));
    if (!model) {
        FUZZ_CHECK(is_aircraft_error(model.error()));
        return 0;
    }
    for (const ModelTriangle& t : model->triangles) FUZZ_CHECK(t.material < model->materials.size());
    Framebuffer framebuffer(128, 72);
    draw_aircraft(*model, framebuffer, 37.0f, 0.93f * 72, -0.2f, 4.0f, 24.0f, 0.7f);
    return 0;
}
