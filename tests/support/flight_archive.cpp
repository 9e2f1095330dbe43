/*
 * Fills an archive writer with small generated assets: two terrain pictures in LZP1 form, a PCX
 * texture and twelve one-triangle models. Pixels come from formulas of position or index, so equal
 * sizes give equal pictures. The body model refers to the texture by its entry name, so the two
 * names must agree.
 */
#include "support/flight_archive.hpp"

#include <cmath>

#include "formats/lzp1_writer.hpp"
#include "formats/model_3do_writer.hpp"
#include "formats/pcx_writer.hpp"

namespace vh::test {
namespace {

IndexedImage image(std::uint32_t w, std::uint32_t h) {
    IndexedImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(std::size_t{w} * h);
    for (std::uint32_t i = 0; i < 256; ++i) img.palette[i] = (i << 16) | ((255 - i) << 8) | (i / 2);
    return img;
}

// One flat-coloured triangle, or a textured one, around the part's origin.
Model3do part(std::uint32_t colour, const char* texture = "") {
    Model3do m;
    m.materials.push_back({texture, 0, colour});
    m.vertices.push_back(Model3doVertex::from_model({0, 0, -1.0f, 0.0f, 0.0f}));
    m.vertices.push_back(Model3doVertex::from_model({1, 0, 1.0f, 0.5f, 0.0f}));
    m.vertices.push_back(Model3doVertex::from_model({0, 1, 0.0f, 0.5f, 2.0f}));
    m.faces.push_back({0, {0, 1, 2}});
    return m;
}

}  // namespace

void FlightArchive::add_to(ArchiveWriter& writer) const {
    IndexedImage colour = image(terrain_width, terrain_height);
    IndexedImage height = image(terrain_width, terrain_height);
    for (std::uint32_t z = 0; z < terrain_height; ++z) {
        for (std::uint32_t x = 0; x < terrain_width; ++x) {
            // The wave keeps the height between 20 and 100, inside a byte, so the cast drops only
            // the fraction.
            const double h = 60 + 40 * std::sin(x * 0.05) * std::cos(z * 0.07);
            height.pixels[std::size_t{z} * terrain_width + x] = static_cast<std::uint8_t>(h);
            // Squares of 8 by 8 share one index, which wraps past 255: x = 160, z = 0 gives 20 *
            // 13 = 260, stored as 4.
            colour.pixels[std::size_t{z} * terrain_width + x] = static_cast<std::uint8_t>((x / 8 + z / 8) * 13);
        }
    }
    writer.add("C1M3_C.PCX", encode_lzp1(colour));
    writer.add("C1M3_D.PCX", encode_lzp1(height));

    IndexedImage texture = image(4, 4);
    for (std::size_t i = 0; i < texture.pixels.size(); ++i) texture.pixels[i] = static_cast<std::uint8_t>(i * 16);
    writer.add("BODY.PCX", encode_pcx(texture));

    Model3do body = part(0x406040, "BODY.PCX");
    // Each point differs in x and z, so a mixed-up order can be told: point 10 is (1.0, 0.5,
    // -3.0).
    for (int i = 0; i < 18; ++i) {
        const auto f = static_cast<float>(i);
        body.attachments.push_back({0.1f * f, 0.5f, -0.3f * f});
    }
    writer.add("VRBH_BOD.3DO", encode_3do(body));
    const char* parts[] = {"VRAH_BL1.3DO", "VRAH_RTR.3DO", "VRBH_LDR.3DO", "VRBH_LDL.3DO",
                           "VRBH_LDK.3DO", "VRBH_MDR.3DO", "VRBH_MDL.3DO", "VRBH_LDJ.3DO",
                           "VRAH_GUN.3DO", "VRBH_BOX.3DO", "VRAH_NOS.3DO"};
    // Each of the eleven parts gets its own grey; the last is 0x848484, so no channel carries into
    // the next.
    std::uint32_t tone = 0x202020;
    for (const char* name : parts) {
        writer.add(name, encode_3do(part(tone)));
        tone += 0x0A0A0A;
    }
}

}  // namespace vh::test
