#include "res/commands.hpp"

#include <ostream>

#include "core/magic.hpp"
#include "formats/archive.hpp"
#include "formats/archive_writer.hpp"
#include "formats/lzp1_format.hpp"
#include "formats/pcx_format.hpp"
#include "formats/pcx.hpp"
#include "formats/png_writer.hpp"
#include "res/archive_listing.hpp"
#include "res/obj_export.hpp"
#include "res/safe_text.hpp"

namespace vh::res {
namespace {

// The bytes of the entry `name`, found as the program finds it.
TextResult<std::vector<std::uint8_t>> read_named_entry(const std::string& archive_path, const std::string& name) {
    ResourceArchive archive = VH_TRY_WITH(ResourceArchive::open(archive_path), prefixed(archive_path));
    return VH_TRY_WITH(archive.read_entry(name), prefixed(archive_path));
}

struct Runner {
    std::ostream& out;

    Status operator()(const command::Help& help) const {
        out << help.text;
        return {};
    }

    Status operator()(const command::List& list) const { return list_archive(list.archive, out); }

    Status operator()(const command::Extract& extract) const {
        const std::vector<std::uint8_t> bytes = VH_TRY(read_named_entry(extract.archive, extract.name));
        const std::string path = extract.output.value_or(safe_file_name(extract.name));
        VH_TRY(write_bytes_file(path, bytes));
        return wrote(path);
    }

    Status operator()(const command::Png& png) const {
        const std::vector<std::uint8_t> bytes = VH_TRY(read_named_entry(png.archive, png.name));
        // A PCX begins with its manufacturer byte; anything else that is not
        // LZP1 is no picture at all, which says more than a PCX header error.
        const bool lzp1 = has_magic(bytes, lzp1_format::kMagic);
        if (!lzp1 && (bytes.empty() || bytes[0] != pcx_format::kManufacturer)) {
            return std::unexpected(png.name + ": neither an LZP1 nor a PCX image");
        }
        // The texture decoder hands LZP1 images to the LZP1 decoder itself.
        const IndexedImage image = VH_TRY_WITH(decode_texture(bytes), prefixed(png.name));
        const std::string path = png.output.value_or(safe_file_name(png.name) + ".png");
        VH_TRY(write_png(path, image));
        return wrote(path);
    }

    Status operator()(const command::Obj& obj) const { return write_obj(obj.archive, obj.folder.value_or("."), out); }

    Status operator()(const command::Frame& frame) const {
        const Framebuffer picture = VH_TRY(render_frame(frame.archive, frame.request));
        const std::string path = frame.output.value_or("frame.png");
        VH_TRY(write_png(path, picture));
        return wrote(path);
    }

    Status wrote(const std::string& path) const {
        out << escape_text(path) << '\n';
        return {};
    }
};

}  // namespace

Status run_command(const Command& command, std::ostream& out) { return std::visit(Runner{out}, command); }

int run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    auto command = parse_command_line(args);
    const Status status = command ? run_command(*command, out) : Status(std::unexpected(command.error()));
    out.flush();
    if (status) return 0;
    // Error texts may quote names and messages from the data.
    err << escape_text(status.error()) << '\n';
    err.flush();
    return 1;
}

}  // namespace vh::res
