#include "world/helicopter.hpp"

#include <optional>
#include <string_view>

#include "core/little_endian.hpp"
#include "core/result.hpp"
#include "formats/archive.hpp"
#include "formats/model_3do.hpp"
#include "formats/model_3do_format.hpp"

namespace vh {
namespace {

constexpr std::string_view kBody = "VRBH_BOD.3DO";

struct Part {
    std::string_view entry;
    std::optional<std::uint32_t> point;  // index into the body's attachment table
    PartSpin spin;
};

// The parts in the order they are loaded after the body.
constexpr Part kParts[] = {
    {"VRAH_BL1.3DO", std::nullopt, PartSpin::MainRotor},
    {"VRAH_RTR.3DO", 2, PartSpin::TailRotor},
    {"VRBH_LDR.3DO", 3, PartSpin::Fixed},
    {"VRBH_LDL.3DO", 4, PartSpin::Fixed},
    {"VRBH_LDK.3DO", 5, PartSpin::Fixed},
    {"VRBH_MDR.3DO", 6, PartSpin::Fixed},
    {"VRBH_MDL.3DO", 7, PartSpin::Fixed},
    {"VRBH_LDJ.3DO", 11, PartSpin::Fixed},
    {"VRAH_GUN.3DO", 12, PartSpin::Fixed},
    {"VRBH_BOX.3DO", 12, PartSpin::Fixed},
    {"VRAH_NOS.3DO", 17, PartSpin::Fixed},
};

// Attachment point `index` of the body: a 12-byte raw point at
// T + 12 * index, T being the table offset stored at byte 84. The table has
// no count; a point exists when its record lies inside the body.
LoadResult<std::array<float, 3>> attachment(std::span<const std::uint8_t> body, std::uint32_t index) {
    using namespace model_3do_format;
    const std::int64_t table = le::load_i32(body, kAttachmentTable);
    const std::int64_t point = kPointSize;
    const std::int64_t record = table + point * index;
    if (table < 0 || record + point > static_cast<std::int64_t>(body.size())) {
        return std::unexpected(LoadError::invalid("invalid 3DO attachment"));
    }
    const auto at = static_cast<std::uint64_t>(record);
    return model_point(le::load_i32(body, at), le::load_i32(body, at + 4), le::load_i32(body, at + 8));
}

LoadResult<AircraftModel> assemble(const std::string& archive_path) {
    ResourceArchive archive = VH_TRY(ResourceArchive::open(archive_path));

    AircraftModel model;
    // One table for all twelve entries: a texture that several parts name
    // is decoded once, and all of them share the texture budget.
    TextureTable textures(archive);
    const std::vector<std::uint8_t> body = VH_TRY(archive.read_entry(kBody));
    VH_TRY(load_model(model, textures, body, {0, 0, 0}, PartSpin::Fixed));
    // load_model has checked that the body holds its 92-byte header, so
    // the table offset at byte 84 can be read.

    for (const Part& part : kParts) {
        std::array<float, 3> offset{0, 0, 0};
        if (part.point) offset = VH_TRY(attachment(body, *part.point));
        const std::vector<std::uint8_t> bytes = VH_TRY(archive.read_entry(part.entry));
        VH_TRY_WITH(load_model(model, textures, bytes, offset, part.spin), [&](const LoadError& e) {
            return LoadError::invalid(std::string(part.entry) + ": " + e.message);
        });
    }
    return model;
}

}  // namespace

TextResult<AircraftModel> load_aircraft(const std::string& archive_path) {
    return VH_TRY_WITH(assemble(archive_path), prefixed("Aircraft"));
}

}  // namespace vh
