#include "res/archive_listing.hpp"

#include <algorithm>
#include <ostream>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/magic.hpp"
#include "core/safe_text.hpp"
#include "core/utf8.hpp"
#include "formats/lzp1.hpp"
#include "formats/lzp1_format.hpp"
#include "formats/model_3do.hpp"
#include "formats/model_3do_format.hpp"
#include "formats/pcx_format.hpp"
#include "formats/pcx.hpp"
#include "training/trigger.hpp"

namespace vh::res {
namespace {

// The archive's own rule for missions: the text after the last '.' is "mis".
bool has_extension(std::string_view name, std::string_view extension) {
    return name.size() > extension.size() && name[name.size() - extension.size() - 1] == '.' &&
           equal_ascii_nocase(name.substr(name.size() - extension.size()), extension);
}

std::string count(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string image_text(std::string_view kind, const LoadResult<IndexedImage>& image) {
    std::string text(kind);
    if (!image) return text + ", error: " + image.error().message;
    return text + ", " + std::to_string(image->width) + "x" + std::to_string(image->height);
}

std::string model_text(ResourceArchive& archive, std::span<const std::uint8_t> bytes) {
    // The full load checks what the counts cannot: face references and textures.
    AircraftModel scratch;
    TextureTable textures(archive);
    auto loaded = load_model(scratch, textures, bytes, {0, 0, 0}, PartSpin::Fixed);
    if (!loaded) return "3DO1 model, error: " + loaded.error().message;
    auto sections = read_model_sections(bytes);
    if (!sections) return "3DO1 model, error: " + sections.error().message;
    return "3DO1 model, " + count(sections->materials, "material", "materials") + ", " +
           count(sections->vertices, "vertex", "vertices") + ", " + count(sections->faces, "face", "faces");
}

std::string mission_text(std::span<const std::uint8_t> bytes) {
    auto script = parse_trigger_data(bytes);
    if (!script) return "mission, error: " + script.error();
    return "mission, " + count(script->rules().size(), "rule", "rules");
}

// Where a lookup by name (what the program does) cannot reach the entry:
// `earlier` holds the lowered names of the entries before it, and gains
// this one's.
std::string reachability_note(const ArchiveEntry& entry, std::unordered_set<std::string>& earlier) {
    const bool first = earlier.insert(ascii_lower(entry.name)).second;
    if (entry.name != entry.raw_name) return "name is not UTF-8: never found by name";
    if (!first) return "hidden by an earlier entry of the same name";
    return {};
}

std::string shown_name(const ArchiveEntry& entry) {
    return entry.raw_name.empty() ? "\"\"" : escape_text(entry.raw_name);
}

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++width) next_code_point(text, i);
    return width;
}

// A cell and the spaces that fill its column, then the gap to the next.
void pad_right(std::string& line, std::string_view cell, std::size_t width) {
    line += cell;
    const std::size_t shown = display_width(cell);
    line.append(width > shown ? width - shown : 0, ' ');
    line += "  ";
}

void pad_left(std::string& line, std::string_view cell, std::size_t width) {
    line.append(width > cell.size() ? width - cell.size() : 0, ' ');
    line += cell;
    line += "  ";
}

}  // namespace

std::string describe_content(ResourceArchive& archive, const ArchiveEntry& entry,
                             std::span<const std::uint8_t> bytes) {
    // Magic numbers first: the terrain layers are LZP1 images named .PCX.
    if (has_magic(bytes, lzp1_format::kMagic)) return image_text("LZP1 image", decode_lzp1(bytes));
    if (has_magic(bytes, model_3do_format::kMagic)) return model_text(archive, bytes);
    if (has_extension(entry.name, "mis")) return mission_text(bytes);
    const bool pcx_header =
        bytes.size() >= 2 && bytes[0] == pcx_format::kManufacturer && bytes[1] == pcx_format::kVersion;
    if (pcx_header || has_extension(entry.name, "pcx")) return image_text("PCX image", decode_texture(bytes));
    if (has_extension(entry.name, "3do")) return model_text(archive, bytes);
    return "other";
}

Status list_archive(const std::string& archive_path, std::ostream& out) {
    ResourceArchive archive = VH_TRY_WITH(ResourceArchive::open(archive_path), prefixed(archive_path));

    // Rows are printed as they are made, so memory stays the same however
    // many entries the directory claims: a first walk finds the widths of
    // the columns, a second prints the rows.
    std::size_t widths[3] = {std::string_view("NAME").size(), std::string_view("START").size(),
                             std::string_view("LENGTH").size()};
    VH_TRY_WITH(archive.visit_entries([&](const ArchiveEntry& entry) {
        widths[0] = std::max(widths[0], display_width(shown_name(entry)));
        widths[1] = std::max(widths[1], std::to_string(entry.data_start).size());
        widths[2] = std::max(widths[2], std::to_string(entry.length).size());
        return false;
    }),
                prefixed(archive_path));

    const auto print_row = [&](std::string_view name, std::string_view start, std::string_view length,
                               std::string_view content) {
        std::string line;
        pad_right(line, name, widths[0]);
        pad_left(line, start, widths[1]);
        pad_left(line, length, widths[2]);
        line += content;
        line += '\n';
        out << line;
    };
    print_row("NAME", "START", "LENGTH", "CONTENT");
    std::unordered_set<std::string> earlier;
    VH_TRY_WITH(archive.visit_entries([&](const ArchiveEntry& entry) {
        auto bytes = archive.read_data(entry);
        std::string content = bytes ? describe_content(archive, entry, *bytes) : "error: " + bytes.error().message;
        if (const std::string note = reachability_note(entry, earlier); !note.empty()) content += " (" + note + ")";
        print_row(shown_name(entry), std::to_string(entry.data_start), std::to_string(entry.length),
                  escape_text(content));
        return !out;  // nothing more to say once the output fails
    }),
                prefixed(archive_path));
    return {};
}

}  // namespace vh::res
