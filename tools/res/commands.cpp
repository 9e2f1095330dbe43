#include "res/commands.hpp"

#include <ostream>
#include <vector>

#include "core/magic.hpp"
#include "core/safe_text.hpp"
#include "core/safe_write.hpp"
#include "formats/archive.hpp"
#include "formats/lzp1_format.hpp"
#include "formats/pcx_format.hpp"
#include "formats/pcx.hpp"
#include "formats/png_writer.hpp"
#include "res/archive_listing.hpp"
#include "res/debrief.hpp"
#include "res/obj_export.hpp"
#include "res/safe_file_name.hpp"

namespace vh::res {
namespace {

// The bytes of the entry `name`, found as the program finds it.
TextResult<std::vector<std::uint8_t>> read_named_entry(const std::string& archive_path, const std::string& name) {
    ResourceArchive archive = VH_TRY_WITH(ResourceArchive::open(archive_path), prefixed(archive_path));
    return VH_TRY_WITH(archive.read_entry(name), prefixed(archive_path));
}

// Where a command writes: standard output, or a file under the rules of
// `policy`, which is checked before the work begins so that a refusal
// costs nothing.
struct Output {
    std::string path;
    WritePolicy policy;

    bool standard_output() const { return path == kStandardOutput; }
};

TextResult<Output> output_for(std::string path, const std::vector<std::string>& inputs, bool force) {
    Output output{std::move(path), write_policy(inputs, force)};
    if (!output.standard_output()) VH_TRY(check_writable(output.path, output.policy));
    return output;
}

std::vector<std::string> inputs_of(const command::Frame& frame) {
    std::vector<std::string> inputs{frame.archive};
    if (frame.request.route_path) inputs.push_back(*frame.request.route_path);
    return inputs;
}

struct Runner {
    std::ostream& out;
    std::ostream& err;

    Status operator()(const command::Help& help) const {
        out << help.text;
        return {};
    }

    Status operator()(const command::List& list) const { return list_archive(list.archive, out); }

    Status operator()(const command::Extract& extract) const {
        const Output output =
            VH_TRY(output_for(extract.output.value_or(safe_file_name(extract.name)), {extract.archive}, extract.force));
        const std::vector<std::uint8_t> bytes = VH_TRY(read_named_entry(extract.archive, extract.name));
        return save(output, bytes);
    }

    Status operator()(const command::Png& png) const {
        const Output output =
            VH_TRY(output_for(png.output.value_or(safe_file_name(png.name) + ".png"), {png.archive}, png.force));
        const std::vector<std::uint8_t> bytes = VH_TRY(read_named_entry(png.archive, png.name));
        // A PCX begins with its manufacturer byte; anything else that is not
        // LZP1 is no picture at all, which says more than a PCX header error.
        const bool lzp1 = has_magic(bytes, lzp1_format::kMagic);
        if (!lzp1 && (bytes.empty() || bytes[0] != pcx_format::kManufacturer)) {
            return std::unexpected(png.name + ": neither an LZP1 nor a PCX image");
        }
        // The texture decoder hands LZP1 images to the LZP1 decoder itself.
        const IndexedImage image = VH_TRY_WITH(decode_texture(bytes), prefixed(png.name));
        return save(output, VH_TRY_WITH(encode_png(image), prefixed(output.path)));
    }

    Status operator()(const command::Obj& obj) const {
        return write_obj(obj.archive, obj.folder.value_or("."), write_policy({obj.archive}, obj.force), out);
    }

    Status operator()(const command::Frame& frame) const {
        const Output output = VH_TRY(output_for(frame.output.value_or("frame.png"), inputs_of(frame), frame.force));
        const RenderedFrame rendered = VH_TRY(render_frame(frame.archive, frame.request));
        if (rendered.note) err << escape_text(*rendered.note) << '\n';
        return save(output, VH_TRY_WITH(encode_png(rendered.picture), prefixed(output.path)));
    }

    Status operator()(const command::Debrief& d) const { return debrief(d.request, out); }

    Status operator()(const command::Map& map) const {
        std::vector<std::string> inputs{map.archive};
        if (map.request.route_path) inputs.push_back(*map.request.route_path);
        if (map.request.track_path) inputs.push_back(*map.request.track_path);
        const Output output = VH_TRY(output_for(map.output.value_or("map.png"), inputs, map.force));
        const Framebuffer picture = VH_TRY(draw_map(map.archive, map.request));
        return save(output, VH_TRY_WITH(encode_png(picture), prefixed(output.path)));
    }

    Status operator()(const command::Editor& editor) const {
        std::vector<std::string> inputs{editor.archive};
        if (editor.request.route_path) inputs.push_back(*editor.request.route_path);
        const Output output = VH_TRY(output_for(editor.output.value_or("editor.png"), inputs, editor.force));
        const Framebuffer picture = VH_TRY(draw_editor(editor.archive, editor.request));
        return save(output, VH_TRY_WITH(encode_png(picture), prefixed(output.path)));
    }

    // The bytes to their place; a file's path is printed once it is there.
    Status save(const Output& output, const std::vector<std::uint8_t>& bytes) const {
        if (output.standard_output()) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            return {};
        }
        VH_TRY(write_file_safely(output.path, bytes, output.policy));
        out << escape_text(output.path) << '\n';
        return {};
    }
};

}  // namespace

WritePolicy write_policy(const std::vector<std::string>& inputs, bool force) {
    WritePolicy policy{.replace = force, .inputs = {}, .replace_hint = " (add --force to replace it)"};
    for (const std::string& input : inputs) {
        if (auto identity = identity_of(input)) policy.inputs.push_back(*identity);
    }
    return policy;
}

Status run_command(const Command& command, std::ostream& out, std::ostream& err) {
    return std::visit(Runner{out, err}, command);
}

int run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    auto command = parse_command_line(args);
    Status status = command ? run_command(*command, out, err) : Status(std::unexpected(command.error()));
    out.flush();
    // What could not be written to standard output is a failure, not a success.
    if (status && !out) status = std::unexpected(std::string(kOutputFailed));
    if (status) return 0;
    // Error texts may quote names and messages from the data.
    err << escape_text(status.error()) << '\n';
    err.flush();
    return 1;
}

}  // namespace vh::res
