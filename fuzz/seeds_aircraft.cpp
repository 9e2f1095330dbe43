// Seeds for the texture, model, helicopter and rasterizer targets.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/lzp1_writer.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"
#include "seeds.hpp"
#include "support/aircraft_names.hpp"
#include "support/entries.hpp"

namespace vh::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills 2 x 2 pixel cells in turn with index 0 and salt % 200 + 1, then adds x % 3 so that
// neighbours in a row differ. With salt 3 the first row starts 0, 1, 6, 4. The largest possible
// index is 200 + 2 = 202, so the narrowing to a byte loses nothing.
IndexedImage checker(std::uint32_t width, std::uint32_t height, std::uint32_t salt) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            image.pixels[std::size_t{y} * width + x] = static_cast<std::uint8_t>(((x / 2 + y / 2) % 2) * (salt % 200 + 1) + x % 3);
    for (std::uint32_t k = 0; k < 256; ++k) image.palette[k] = (k * 0x0A0B0Cu + salt) & 0xFFFFFF;
    return image;
}

// A small box of two-triangle faces, textured with `texture` where given.
Model3do box(const std::string& texture, std::int32_t size, std::vector<std::array<float, 3>> attachments = {}) {
    Model3do m;
    m.materials.push_back({texture, 0x00, 0x336699});
    m.materials.push_back({"", 0x80, 0});
    // The bits of the corner number choose the sign on each axis: corner 5, binary 101, lies at
    // (size, -size, size). The quads below depend on this numbering. Where bit 1 is clear the last
    // value is -100, so half the corners carry a negative coordinate.
    for (int corner = 0; corner < 8; ++corner) {
        const std::int32_t a = corner & 1 ? size : -size, b = corner & 2 ? size : -size, c = corner & 4 ? size : -size;
        m.vertices.push_back({a, b, c, corner & 1 ? 65535 : 0, corner & 2 ? 65535 : -100});
    }
    // Each row goes round the edge of one face, so cutting it from q[0] to q[2] gives two
    // triangles that do not overlap: 0, 1, 3, 2 becomes 0, 1, 3 and 0, 3, 2.
    const std::uint32_t quads[][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    std::uint32_t material = 0;
    for (const auto& q : quads) {
        m.faces.push_back({material, {q[0], q[1], q[2]}});
        m.faces.push_back({material, {q[0], q[2], q[3]}});
        // Flips between materials 0 and 1 after each quad, so both triangles of a face share one
        // material and three of the six faces take `texture`.
        material ^= 1;
    }
    m.attachments = std::move(attachments);
    return m;
}

void texture_seeds(const std::filesystem::path& root) {
    SeedDir seeds(root, "fuzz_texture");
    seeds.add("pcx", encode_pcx(checker(16, 8, 3)));
    seeds.add("pcx-odd-width", encode_pcx(checker(3, 5, 9)));
    seeds.add("pcx-offset-corner", encode_pcx(checker(7, 4, 1), {.xmin = 100, .ymin = 2000, .stride = 9}));
    seeds.add("pcx-one-pixel", encode_pcx(checker(1, 1, 5)));
    seeds.add("lzp1", encode_lzp1(checker(12, 12, 4)));
}

void model_seeds(const std::filesystem::path& root) {
    SeedDir seeds(root, "fuzz_model");
    // An entry is written as its position in this list, so ROTOR.LZP becomes 4; a reader with the
    // names in another order would give the data another name.
    constexpr std::string_view names[] = {"PART.3DO", "OTHER.3DO", "SKIN.PCX", "GLASS.PCX", "ROTOR.LZP", "ABCDEFGHIJKL"};
    // The last model names its own entry as its texture, so looking that texture up leads to a
    // model instead of an image.
    const std::vector<NamedEntry> entries = {
        {"PART.3DO", encode_3do(box("SKIN.PCX", 250000))},
        {"OTHER.3DO", encode_3do(box("ROTOR.LZP", 100000))},
        {"SKIN.PCX", encode_pcx(checker(8, 8, 2))},
        {"ROTOR.LZP", encode_lzp1(checker(4, 4, 6))},
        {"ABCDEFGHIJKL", encode_3do(box("ABCDEFGHIJKL", 1))},
    };
    for (std::uint8_t spin = 0; spin < 3; ++spin) {
        Bytes input = {spin};
        // Ten bytes precede the records: the spin, then three values of three bytes each. For
        // example, -2.25 is -144 steps, written 0, 0x70, 0xFF.
        for (float o : {0.0f, 1.5f, -2.25f}) put_geometric(input, o);
        const Bytes records = write_entries(entries, names);
        input.insert(input.end(), records.begin(), records.end());
        seeds.add("box-spin-" + std::to_string(spin), input);
    }
}

void aircraft_seeds(const std::filesystem::path& root) {
    SeedDir seeds(root, "fuzz_aircraft");
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < 18; ++i) points.push_back({0.1f * i, 0.5f, -0.2f * i});
    std::vector<NamedEntry> entries;
    entries.push_back({"VRBH_BOD.3DO", encode_3do(box("HULL.PCX", 400000, points))});
    // The first twelve names are the models and the body is already added, so this covers parts 1
    // to 11. Part 1 takes the rotor texture, parts 3, 6 and 9 the glass, and the others none.
    for (std::size_t part = 1; part < 12; ++part) {
        const char* texture = part == 1 ? "ROTOR.PCX" : part % 3 == 0 ? "GLASS.PCX" : "";
        entries.push_back({std::string(kAircraftNames[part]), encode_3do(box(texture, 50000 + 10000 * static_cast<std::int32_t>(part)))});
    }
    entries.push_back({"HULL.PCX", encode_pcx(checker(16, 16, 8))});
    entries.push_back({"GLASS.PCX", encode_pcx(checker(4, 2, 1))});
    // LZP1 data under a .PCX name, so the extension does not tell the format. This entry has to
    // stay last, because the pop_back below removes it for the second seed.
    entries.push_back({"ROTOR.PCX", encode_lzp1(checker(8, 2, 7))});
    seeds.add("helicopter", write_entries(entries, kAircraftNames));
    // Part 1 still names ROTOR.PCX, which the archive now lacks.
    entries.pop_back();
    seeds.add("missing-texture", write_entries(entries, kAircraftNames));
}

void rasterizer_seeds(const std::filesystem::path& root) {
    SeedDir seeds(root, "fuzz_rasterizer");
    // Framebuffer size, the six view values, then the model: materials (kind,
    // colour, texture size and texels), triangles (material, spin, offset,
    // three vertices of u, v, x, y, z).
    const struct {
        const char* name;
        std::uint8_t width, height;
    } sizes[] = {{"wide", 160, 90}, {"tiny", 3, 2}, {"one-row", 64, 1}, {"empty", 0, 0}};
    for (const auto& size : sizes) {
        Bytes input = {size.width, size.height};
        // The first two values grow with the height, so they are both 0 for the empty frame.
        for (float v : {0.52f * size.height, 0.93f * size.height, -0.2f, 2.5f, 24.0f, 0.8f}) put_geometric(input, v);
        input.insert(input.end(), {1, 0x01, 0x44, 0x55, 0x66, 0x00, 1, 1, 0, 1, 2, 3});  // two materials
        input.insert(input.end(), {0x80, 0x11, 0x22, 0x33, 0x00});
        input.push_back(6);  // triangles
        for (int t = 0; t < 6; ++t) {
            input.push_back(static_cast<std::uint8_t>(t % 2));
            input.push_back(static_cast<std::uint8_t>(t % 3));
            const auto step = static_cast<float>(t);
            // Each triangle is raised by half a unit more than the one before; the vertices below
            // also move it 1 along x and 0.3 along z. Triangle 5 has offset y 2.5, and its corners
            // have x 2, 8 and 5 at z 1.5.
            for (float o : {0.0f, 0.5f * step, 0.0f}) put_geometric(input, o);
            const float corners[3][2] = {{-3, -2}, {3, -1}, {0, 3}};
            for (const auto& c : corners)
                for (float v : {c[0] > 0 ? 1.0f : 0.0f, c[1] > 0 ? 1.0f : 0.0f, c[0] + step, c[1], 0.3f * step})
                    put_geometric(input, v);
        }
        seeds.add(size.name, input);
    }
}

}  // namespace

void write_aircraft_seeds(const std::filesystem::path& root) {
    texture_seeds(root);
    model_seeds(root);
    aircraft_seeds(root);
    rasterizer_seeds(root);
}

}  // namespace vh::fuzz
