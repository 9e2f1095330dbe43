#include "res/commands.hpp"

#include <cstring>
#include <ostream>

#include "formats/archive.hpp"
#include "formats/archive_writer.hpp"
#include "formats/pcx.hpp"
#include "formats/png_writer.hpp"
#include "res/archive_listing.hpp"
#include "res/obj_export.hpp"
#include "res/safe_text.hpp"

namespace vh::res {
namespace {

// The bytes of the entry `name`, found as the program finds it.
TextResult<std::vector<std::uint8_t>> read_named_entry(const std::string& archive_path, const std::string& name) {
    auto archive = ResourceArchive::open(archive_path);
    if (!archive) return std::unexpected(archive_path + ": " + archive.error().message);
    auto bytes = archive->read_entry(name);
    if (!bytes) return std::unexpected(archive_path + ": " + bytes.error().message);
    return std::move(*bytes);
}

struct Runner {
    std::ostream& out;

    Status operator()(const command::Help& help) const {
        out << help.text;
        return {};
    }

    Status operator()(const command::List& list) const { return list_archive(list.archive, out); }

    Status operator()(const command::Extract& extract) const {
        auto bytes = read_named_entry(extract.archive, extract.name);
        if (!bytes) return std::unexpected(bytes.error());
        const std::string path = extract.output.value_or(safe_file_name(extract.name));
        if (auto written = write_bytes_file(path, *bytes); !written) return written;
        return wrote(path);
    }

    Status operator()(const command::Png& png) const {
        auto bytes = read_named_entry(png.archive, png.name);
        if (!bytes) return std::unexpected(bytes.error());
        // A PCX begins with its manufacturer byte; anything else that is not
        // LZP1 is no picture at all, which says more than a PCX header error.
        const bool lzp1 = bytes->size() >= 4 && std::memcmp(bytes->data(), "LZP1", 4) == 0;
        if (!lzp1 && (bytes->empty() || (*bytes)[0] != 0x0A)) {
            return std::unexpected(png.name + ": neither an LZP1 nor a PCX image");
        }
        // The texture decoder hands LZP1 images to the LZP1 decoder itself.
        auto image = decode_texture(*bytes);
        if (!image) return std::unexpected(png.name + ": " + image.error().message);
        const std::string path = png.output.value_or(safe_file_name(png.name) + ".png");
        if (auto written = write_png(path, *image); !written) return written;
        return wrote(path);
    }

    Status operator()(const command::Obj& obj) const { return write_obj(obj.archive, obj.folder.value_or("."), out); }

    Status operator()(const command::Frame& frame) const {
        auto picture = render_frame(frame.archive, frame.request);
        if (!picture) return std::unexpected(picture.error());
        const std::string path = frame.output.value_or("frame.png");
        if (auto written = write_png(path, *picture); !written) return written;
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
