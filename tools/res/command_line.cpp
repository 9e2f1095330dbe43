/*
 * Turns the tool's argument list into one Command value or an error text, and holds the usage
 * texts that --help returns. parse_command_line picks a parser by the first argument and hands it
 * the rest; that parser fills a command struct whose starting values stand for whatever is not
 * given. walk goes over the arguments once, keeping the positional ones and passing options to the
 * parser's own handler, which shares its index and moves it past any value taken. Only after the
 * walk are the positional arguments counted and stored. Paths are kept as text here and not
 * opened; the checks cover form, count and numeric range.
 */
#include "res/command_line.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "flight/flight.hpp"

namespace vh::res {

// A const at namespace scope is private to its source file unless it was declared extern before,
// so the header's declaration must be seen first for other files to link to this text. The
// literals join into one string: a command's usage ends only where \n stands, which is why the
// continued lines begin with a space.
const char* const kUsageText =
    "varnholt3-res list [ARCHIVE]\n"
    "varnholt3-res extract [ARCHIVE] NAME [-o FILE] [--force]\n"
    "varnholt3-res png [ARCHIVE] NAME [-o FILE.png] [--force]\n"
    "varnholt3-res obj [ARCHIVE] [-o DIR] [--force]\n"
    "varnholt3-res frame [ARCHIVE] [--cockpit] [--size WxH] [--at X,Z] [--heading H] [--altitude A] [--yaw Y]"
    " [--pitch P] [--rotor R] [--route FILE] [--panel briefing|completion] [--flown S] [--cue]"
    " [--map corner|large] [--heading-up] [--zoom N] [--ghost S] [--results] [-o FILE.png] [--force]\n"
    "varnholt3-res debrief FILE.csv [FILE.csv] [--archive ARCHIVE] [--route FILE]\n"
    "varnholt3-res map [ARCHIVE] [--route FILE] [--track FILE.csv] [--fit | --whole] [--scale S] [-o FILE.png]"
    " [--force]\n"
    "varnholt3-res editor [ARCHIVE] [--route FILE] [--size WxH] [-o FILE.png] [--force]\n"
    "varnholt3-res COMMAND --help\n";

namespace {

// Complete in itself: parse_debrief returns it without going through help(), so the archive and
// route options have to be described here. A debrief has no ARCHIVE argument and no --force, which
// help() would add.
const char* const kDebriefHelp =
    "varnholt3-res debrief FILE.csv [FILE.csv] [--archive ARCHIVE] [--route FILE]\n"
    "\n"
    "Sums up a flight record written by varnholt3-mvp --record, one line each:\n"
    "\"objective N: T s\" for every objective confirmed (seconds since the one\n"
    "before), \"total: T s, D units flown\" (the time to completion or to the last\n"
    "row, and the length of the path along the ground), \"completed\" or \"not\n"
    "completed\", then \"leg N: lowest L, highest H units above the ground\" for\n"
    "every leg flown, and the landing: the vertical speed of the last touchdown\n"
    "(the height lost over its last half second, per second), its distance from\n"
    "the last marker and its grade (smooth, firm or hard), or \"landing: none\".\n"
    "A record with restarts is summed up from its last restart.\n"
    "\n"
    "With two records, each line compares them: the first's value, the second's\n"
    "and the difference (second - first). They must be flown on the same route\n"
    "and terrain.\n"
    "\n"
    "FILE.csv       a flight record\n"
    "--archive A    the archive whose terrain the route lies on, to find the last\n"
    "               marker (default: RESOURCE.RES)\n"
    "--route FILE   the route flown (default: the built-in route)\n";

// Ends with an empty line because help() goes on with the ARCHIVE line and then kMapOptions. The
// usage line is a second copy of the one in kUsageText, so a new option has to be added to both,
// as for the other commands.
const char* const kMapHelp =
    "varnholt3-res map [ARCHIVE] [--route FILE] [--track FILE.csv] [--fit | --whole] [--scale S] [-o FILE.png]"
    " [--force]\n"
    "\n"
    "Draws the terrain from above as an RGB PNG: the colour layer as it is (column\n"
    "x, row z), the start position, every waypoint of the route as a circle of\n"
    "the confirmation radius in the marker's colour with its number, the legs\n"
    "between them, and a recorded track as a line coloured by height above the\n"
    "ground (magenta at the lowest height flown to cyan at the highest, with a\n"
    "legend), each waypoint with the time its leg took and the last touchdown\n"
    "as a yellow cross, from the track's last attempt.\n"
    "\n"
    "With a track the map is fitted to the route and the track, with a margin\n"
    "(--fit is the default then; a flight that wandered over more than the\n"
    "whole terrain is drawn on it all the same); without one it shows the\n"
    "whole terrain (--whole), the overlays wrapping at its edges as the flight\n"
    "does.\n"
    "\n";

// The scale limits are written out here and again in map_option's error text, while the check
// itself uses kMinMapScale and kMaxMapScale. All of them have to change together.
const char* const kMapOptions =
    "--route FILE   the training route to draw (default: the built-in route)\n"
    "--track FILE   a flight record written by varnholt3-mvp --record\n"
    "--fit          only the part of the terrain the route and the track cover,\n"
    "               with a margin (the default with --track)\n"
    "--whole        the whole terrain (the default without --track)\n"
    "--scale S      pixels per terrain pixel, 0.05 to 8 (default 1; a fitted map\n"
    "               without it is 800 pixels along its longer side)\n"
    "-o FILE.png    where to write the picture (default: map.png; - for standard output)\n";

const char* const kEditorHelp =
    "varnholt3-res editor [ARCHIVE] [--route FILE] [--size WxH] [-o FILE.png] [--force]\n"
    "\n"
    "Draws the route editor as varnholt3-mvp --edit-route shows it on opening a\n"
    "route file, without a window, as an RGB PNG: the terrain's map around the\n"
    "route, the route on it with what is wrong with each point, and the editor's\n"
    "lines of help.\n"
    "\n";

const char* const kEditorOptions =
    "--route FILE   the route file to show (default: a new route)\n"
    "--size WxH     picture size in pixels (default 1280x720, at most 7680x4320)\n"
    "-o FILE.png    where to write the picture (default: editor.png; - for standard output)\n";

// parse_list passes help() no option lines and turns the --force text off, so only the ARCHIVE and
// \"--\" lines follow this text.
const char* const kListHelp =
    "varnholt3-res list [ARCHIVE]\n"
    "\n"
    "Lists every directory entry of the archive in file order: its name, where its\n"
    "data starts, its length in bytes, and what it holds as the program's readers\n"
    "see it: an LZP1 or PCX image and its size, a 3DO1 model and its material,\n"
    "vertex and face counts, a mission and its rule count, or other. An entry that\n"
    "a reader refuses is listed with the reader's error, and an entry the program\n"
    "can never find by its name says why. Bytes of a name that are not printable\n"
    "text are shown as \\xHH.\n"
    "\n";

// The line describing -o is not here: parse_command_line hands it to parse_entry_command, because
// extract and png share a parser but word that line differently.
const char* const kExtractHelp =
    "varnholt3-res extract [ARCHIVE] NAME [-o FILE] [--force]\n"
    "\n"
    "Writes the bytes of the entry NAME, exactly as stored, to FILE. NAME is looked\n"
    "up as the program looks it up: ASCII letters in either case, the first of two\n"
    "equal names wins. Without -o the file goes into the current folder under a\n"
    "name made from NAME: letters, digits, '.', '-' and '_' are kept, every other\n"
    "byte becomes '_', and a leading '.' gets a '_' in front. -o - writes the bytes\n"
    "to standard output.\n"
    "\n";

const char* const kPngHelp =
    "varnholt3-res png [ARCHIVE] NAME [-o FILE.png] [--force]\n"
    "\n"
    "Decodes the LZP1 or PCX image NAME with the program's decoders and writes it\n"
    "as an 8-bit paletted PNG with the same pixel indices and the same 256-colour\n"
    "palette. Without -o the file goes into the current folder, named after NAME\n"
    "as by extract, with \".png\" added; -o - writes it to standard output.\n"
    "\n";

// The -o line for this command is written in parse_obj, where it names a folder instead of a file.
const char* const kObjHelp =
    "varnholt3-res obj [ARCHIVE] [-o DIR] [--force]\n"
    "\n"
    "Assembles the helicopter as the program does and writes it as a Wavefront OBJ\n"
    "scene into DIR (created when missing; default: the current folder):\n"
    "helicopter.obj with one face per triangle, every part at its attachment point,\n"
    "rotors at rest and the nose towards -z; helicopter.mtl; and texture_NN.png\n"
    "for each texture, with index 0 see-through where the program leaves it out.\n"
    "When one of these files exists already, nothing is written unless --force\n"
    "is given.\n"
    "\n";

const char* const kFrameHelp =
    "varnholt3-res frame [ARCHIVE] [--cockpit] [--size WxH] [--at X,Z] [--heading H] [--altitude A] [--yaw Y]"
    " [--pitch P] [--rotor R] [--route FILE] [--panel briefing|completion] [--flown S] [--cue]"
    " [--map corner|large] [--heading-up] [--zoom N] [--ghost S] [--results] [-o FILE.png] [--force]\n"
    "\n"
    "Renders one frame of the flight view with the program's own renderer, without\n"
    "a window (terrain, helicopter in the chase view, objective marker and HUD),\n"
    "and saves it as an RGB PNG. What is not given stays as a flight starts: at the\n"
    "start position, heading 0, resting on the ground, the marker on the route's\n"
    "first waypoint. Without --route, on a terrain that the built-in route does not\n"
    "fit, the frame shows no objective, and a note on standard error says so.\n"
    "\n";

// The ranges shown are plain text, repeated in the error messages of frame_option and size_after.
// Changing a limit means changing the constant and each of these texts.
const char* const kFrameOptions =
    "--cockpit      the cockpit view instead of the chase view\n"
    "--size WxH     picture size in pixels (default 1280x720, at most 7680x4320)\n"
    "--at X,Z       world position in terrain pixels; the terrain repeats\n"
    "--heading H    direction of flight in radians, 0 along +z, growing to the right\n"
    "--altitude A   height above the ground, 2 to 160\n"
    "--yaw Y        chase camera turned about the helicopter, in radians\n"
    "--pitch P      chase camera elevation, 0.03 to 0.65 radians\n"
    "--rotor R      rotor blade angle in radians (default 0)\n"
    "--route FILE   the training route whose first waypoint the marker shows\n"
    "               (default: the built-in route)\n"
    "--panel KIND   briefing or completion: lay that panel over the frame\n"
    "--flown S      the autopilot flies the route S seconds first, as the self-test\n"
    "               does; the frame shows that moment (the pose options apply after)\n"
    "--cue          the heading cue: the arrow to the objective, its distance, AGL\n"
    "--map SIZE     the moving map, corner or large, with the track flown\n"
    "--heading-up   the map turned to the heading (default: north up)\n"
    "--zoom N       the map's zoom, 1 (nearest) to 5 (default 3)\n"
    "--ghost S      the ghost: the same flight S seconds further on\n"
    "--results      the whole route flown: the completion and results panels\n"
    "-o FILE.png    where to write the picture (default: frame.png; - for standard output)\n";

// Every command that writes files: what they all say about replacing.
const char* const kForceOption =
    "--force        replace a file that exists already; without it an existing\n"
    "               file is never touched. A symbolic link, a folder, a device or\n"
    "               a pipe at the output is never written, nor the files being\n"
    "               read (the archive, a route, a track), whatever their names\n";

// Both limits are inclusive and tested separately by size_after: 7680x4320 passes, 7681x1 does
// not. The frame and editor commands share them.
constexpr std::uint32_t kMaxWidth = 7680;
constexpr std::uint32_t kMaxHeight = 4320;

using Args = std::span<const std::string>;

// The argument after option `i`, consumed.
TextResult<std::string> value_after(Args args, std::size_t& i) {
    // i still stands on the option, so i + 1 equal to the size means that the option came last,
    // and args[i] puts its name into the error.
    if (i + 1 == args.size()) return std::unexpected("Expected a value after " + args[i]);
    // The value is taken whatever it looks like, so \"--heading -1.5\" works and \"--route
    // --force\" reads --force as the route's path. i is left on the value, and the step of walk's
    // loop then goes past it; otherwise the value would be read again as an argument of its own.
    return args[++i];
}

TextResult<std::string> output_after(Args args, std::size_t& i, std::string_view what) {
    // Unlike value_after, this refuses an empty value too, so \"-o ''\" from a shell is an error
    // and not an empty path. The order of the tests matters: args[i + 1] may be read only once it
    // is known to exist. A lone \"-\" passes.
    if (i + 1 == args.size() || args[i + 1].empty()) {
        return std::unexpected("Expected " + std::string(what) + " after -o");
    }
    return args[++i];
}

std::optional<float> parse_float(std::string_view text) {
    float value = 0;
    // from_chars does not depend on the locale, skips no leading spaces and takes no leading plus
    // sign, so \" 1\" and \"+1\" are refused. The decimal sign is a point, which leaves the comma
    // free to separate the two numbers of --at.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The test on end refuses text after the number, such as \"12abc\". from_chars reads \"inf\"
    // and \"nan\" without an error, so isfinite has to refuse them: a NaN compares false with both
    // limits and would slip through the range test in number_after.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> parse_count(std::string_view text) {
    std::uint32_t value = 0;
    // For an unsigned type from_chars accepts no minus sign, so \"-5\" is refused instead of
    // wrapping round. \"4294967296\", one more than 32 bits hold, gives an out-of-range error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string invalid(const std::string& option, const std::string& value, std::string_view expected) {
    // With --pitch and 2 this reads \"Invalid --pitch value: 2 (expected a number from 0.03 to
    // 0.65)\". The value is quoted as typed; run escapes the whole message before it is printed.
    return "Invalid " + option + " value: " + value + " (expected " + std::string(expected) + ")";
}

// A number option of frame, inside [lo, hi] when a range is given.
TextResult<float> number_after(Args args, std::size_t& i, std::optional<float> lo = {}, std::optional<float> hi = {},
                               std::string_view expected = "a number") {
    // Bound before value_after moves i. The reference stays on the option's name, where args[i]
    // would name the value by the time the error is built.
    const std::string& option = args[i];
    const std::string text = VH_TRY(value_after(args, i));
    const auto value = parse_float(text);
    // The limits are inclusive and each may be left out. The missing value is tested first, so
    // *value is reached only when a number was read.
    if (!value || (lo && *value < *lo) || (hi && *value > *hi)) {
        return std::unexpected(invalid(option, text, expected));
    }
    return *value;
}

// A picture's size, "WxH".
Status size_after(Args args, std::size_t& i, std::uint32_t& width, std::uint32_t& height) {
    const std::string& option = args[i];
    const std::string text = VH_TRY(value_after(args, i));
    const std::string_view size = text;
    // Splits at the first small x: \"1280x720\" gives \"1280\" and \"720\". In \"1280x720x2\" the
    // second half is \"720x2\", which parse_count refuses because of the text left over, and
    // \"1280X720\" has no separator at all.
    const auto x = size.find('x');
    const auto w = x == std::string_view::npos ? std::nullopt : parse_count(size.substr(0, x));
    // The npos test is needed here: npos + 1 wraps to 0, so without it the whole of \"720\" would
    // be read as the height.
    const auto h = x == std::string_view::npos ? std::nullopt : parse_count(size.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxWidth || *h > kMaxHeight) {
        return std::unexpected(invalid(option, text, "WxH, from 1x1 to 7680x4320"));
    }
    // Written only after both halves have passed, so the caller's defaults are never left half
    // replaced.
    width = *w;
    height = *h;
    return {};
}

// Options and positional arguments of one command. `option` handles an
// option it knows (consuming its values) and returns false for one it does
// not. The result is none when the command's help was asked for.
template <class OnOption>
TextResult<std::optional<std::vector<std::string>>> walk(Args args, OnOption&& option) {
    std::vector<std::string> positional;
    bool options_ended = false;
    // i is shared with the option handler, which moves it onto the last value it consumed.
    // Arguments are judged strictly from left to right, so whichever comes first, an error or
    // --help, decides the result.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone \"-\" counts as positional, and so does an empty argument, since it does not
        // begin with '-'. Once options_ended is set everything lands here, even \"--help\" or a
        // second \"--\".
        if (options_ended || !arg.starts_with('-') || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help") {
            // An empty optional means help. It differs from an optional holding an empty vector,
            // which means that no positional argument was given, so callers test for it before
            // they look inside.
            return std::optional<std::vector<std::string>>{};
        } else {
            // A handler can answer in three ways: true for an option it took, false for one it
            // does not know, or an error for a bad value, which ends the walk.
            const bool known = VH_TRY(option(args, i));
            if (!known) return std::unexpected("Unknown option: " + arg);
        }
    }
    return std::optional{std::move(positional)};
}

Status at_most_archive(const std::vector<std::string>& positional, std::string& archive) {
    // Names the first argument that is one too many, here the second. With no argument at all,
    // archive keeps the default that the command struct gave it.
    if (positional.size() > 1) return std::unexpected("Unexpected argument: " + positional[1]);
    if (!positional.empty()) archive = positional[0];
    return {};
}

Status archive_and_name(const std::vector<std::string>& positional, std::string& archive, std::string& name) {
    if (positional.empty()) return std::unexpected(std::string("Expected an entry name"));
    if (positional.size() > 2) return std::unexpected("Unexpected argument: " + positional[2]);
    // A single argument is the entry's name, not the archive: \"extract A\" looks for A in the
    // default archive, while \"extract B A\" looks for A in B. back() gives the name in both
    // cases.
    if (positional.size() == 2) archive = positional[0];
    name = positional.back();
    return {};
}

// A command's usage: its text, then its arguments and options one a line.
std::string help(const char* text, bool takes_name, const char* options, bool writes = true) {
    // The order is fixed: the command's own text, ARCHIVE, NAME where there is one, the option
    // lines, the --force text and last the \"--\" line. Each piece has to end with a line break,
    // as nothing is put between them.
    std::string out = text;
    out += "ARCHIVE        the resource archive (default: RESOURCE.RES)\n";
    if (takes_name) out += "NAME           the entry's name\n";
    out += options;
    if (writes) out += kForceOption;
    out += takes_name ? "--             every later argument is ARCHIVE or NAME, even one that begins with '-'\n"
                      : "--             a later argument is ARCHIVE, even one that begins with '-'\n";
    return out;
}

TextResult<Command> parse_list(Args args) {
    // list has no options of its own, so the handler knows none, and walk reports whatever begins
    // with '-' as unknown, apart from \"-\", \"--\" and \"--help\".
    const auto positional = VH_TRY(walk(args, [](Args, std::size_t&) -> TextResult<bool> { return false; }));
    if (!positional) return command::Help{help(kListHelp, false, "", false)};
    command::List list;
    VH_TRY(at_most_archive(*positional, list.archive));
    return list;
}

// extract and png share their arguments.
template <class Entry>
TextResult<Command> parse_entry_command(Args args, const char* help_text, const char* output_line) {
    // Entry may be any struct with archive, name, output and force members, as command::Extract
    // and command::Png have.
    Entry entry;
    const auto positional = VH_TRY(walk(args, [&](Args a, std::size_t& i) -> TextResult<bool> {
        if (a[i] == "--force") {
            entry.force = true;
            return true;
        }
        if (a[i] != "-o") return false;
        // Stays empty when -o is not given, and the default file name is then made from the
        // entry's name when the command runs. It could not be made here, because NAME may still
        // follow.
        entry.output = VH_TRY(output_after(a, i, "a file name"));
        return true;
    }));
    // Tested before the positional arguments are counted, so that \"extract --help\" shows the
    // usage and does not complain about a missing entry name.
    if (!positional) return command::Help{help(help_text, true, output_line)};
    VH_TRY(archive_and_name(*positional, entry.archive, entry.name));
    return entry;
}

TextResult<Command> parse_obj(Args args) {
    command::Obj obj;
    const auto positional = VH_TRY(walk(args, [&](Args a, std::size_t& i) -> TextResult<bool> {
        if (a[i] == "--force") {
            obj.force = true;
            return true;
        }
        if (a[i] != "-o") return false;
        // The same reader as for a file name, with other wording in the error. An unset folder
        // becomes the current one when the command runs.
        obj.folder = VH_TRY(output_after(a, i, "a folder name"));
        return true;
    }));
    if (!positional) return command::Help{help(kObjHelp, false, "-o DIR         the folder to write into\n")};
    VH_TRY(at_most_archive(*positional, obj.archive));
    return obj;
}

TextResult<bool> frame_option(Args args, std::size_t& i, command::Frame& frame) {
    // Writes straight into the caller's Frame as the options come, so a repeated option replaces
    // the earlier value, while a switch such as --cockpit cannot be turned off again. Options are
    // not checked against one another here.
    FrameRequest& r = frame.request;
    const std::string& option = args[i];
    if (option == "--cockpit") {
        r.cockpit = true;
    } else if (option == "--force") {
        frame.force = true;
    } else if (option == "-o") {
        frame.output = VH_TRY(output_after(args, i, "a file name"));
    } else if (option == "--size") {
        VH_TRY(size_after(args, i, r.width, r.height));
    } else if (option == "--at") {
        const std::string text = VH_TRY(value_after(args, i));
        const std::string_view at = text;
        // Splits at the first comma: \"100,-20\" gives x 100 and z -20. \"1,2,3\" fails because
        // \"2,3\" is not a whole number text, and \"1, 2\" fails on the space. x and z are stored
        // only when both are good.
        const auto comma = at.find(',');
        const auto x = comma == std::string_view::npos ? std::nullopt : parse_float(at.substr(0, comma));
        const auto z = comma == std::string_view::npos ? std::nullopt : parse_float(at.substr(comma + 1));
        if (!x || !z) return std::unexpected(invalid(option, text, "X,Z"));
        r.x = *x;
        r.z = *z;
    } else if (option == "--heading" || option == "--yaw" || option == "--rotor") {
        // Called without limits, so any finite number is accepted. i moves on in this call, but
        // option still refers to the name, which the three tests below rely on.
        const float value = VH_TRY(number_after(args, i));
        if (option == "--heading") r.heading = value;
        if (option == "--yaw") r.yaw = value;
        if (option == "--rotor") r.rotor_phase = value;
    } else if (option == "--altitude") {
        // The wording of the range is typed by hand and does not follow the constants.
        r.altitude = VH_TRY(number_after(args, i, kMinAltitude, kMaxAltitude, "a number from 2 to 160"));
    } else if (option == "--pitch") {
        r.pitch = VH_TRY(number_after(args, i, kMinOrbitPitch, kMaxOrbitPitch, "a number from 0.03 to 0.65"));
    } else if (option == "--route") {
        r.route_path = VH_TRY(value_after(args, i));
    } else if (option == "--cue") {
        r.cue = true;
    } else if (option == "--heading-up") {
        r.heading_up = true;
    } else if (option == "--results") {
        r.results = true;
    } else if (option == "--map") {
        const std::string kind = VH_TRY(value_after(args, i));
        if (kind == "corner") {
            r.map = MapSize::Corner;
        } else if (kind == "large") {
            r.map = MapSize::Large;
        } else {
            return std::unexpected(invalid(option, kind, "corner or large"));
        }
    } else if (option == "--zoom") {
        // Read as a float to share number_after, so \"3\" and \"3.0\" mean the same zoom.
        const float zoom = VH_TRY(number_after(args, i, 1.0f, static_cast<float>(kMapZoomLevels), "1 to 5"));
        // The range test lets 2.5 through, but its floor is 2, so it is refused here. i stands on
        // the value by now, which is why args[i] supplies the text that was typed. After this test
        // the cast below loses nothing.
        if (zoom != std::floor(zoom)) return std::unexpected(invalid(option, args[i], "1 to 5"));
        r.zoom = static_cast<std::uint32_t>(zoom);
    } else if (option == "--flown" || option == "--ghost") {
        // The upper limit of 36000 seconds is ten hours, and zero is allowed for both options.
        const float seconds = VH_TRY(number_after(args, i, 0.0f, 36000.0f, "seconds from 0 to 36000"));
        (option == "--flown" ? r.flown : r.ghost) = seconds;
    } else if (option == "--panel") {
        const std::string kind = VH_TRY(value_after(args, i));
        if (kind == "briefing") {
            r.panel = ScreenPanel::Briefing;
        } else if (kind == "completion") {
            r.panel = ScreenPanel::Completion;
        } else {
            return std::unexpected(invalid(option, kind, "briefing or completion"));
        }
    } else {
        // Reached with i and frame untouched, so walk can report the option as unknown.
        return false;
    }
    return true;
}

TextResult<Command> parse_debrief(Args args) {
    command::Debrief debrief;
    const auto positional = VH_TRY(walk(args, [&](Args a, std::size_t& i) -> TextResult<bool> {
        // The archive is an option here because the positional places belong to the flight
        // records. A second file name can then only be a second record.
        if (a[i] == "--archive") {
            debrief.request.archive = VH_TRY(value_after(a, i));
        } else if (a[i] == "--route") {
            debrief.request.route_path = VH_TRY(value_after(a, i));
        } else {
            return false;
        }
        return true;
    }));
    if (!positional) return command::Help{kDebriefHelp};
    if (positional->empty()) return std::unexpected(std::string("Expected a flight record"));
    // One or two records are accepted, and a third is named in the error.
    if (positional->size() > 2) return std::unexpected("Unexpected argument: " + (*positional)[2]);
    // Keeps the order of the command line, which matters: the comparison is the second record
    // minus the first.
    debrief.request.records = *positional;
    return debrief;
}

TextResult<bool> map_option(Args args, std::size_t& i, command::Map& map) {
    const std::string& option = args[i];
    if (option == "--force") {
        map.force = true;
    } else if (option == "-o") {
        map.output = VH_TRY(output_after(args, i, "a file name"));
    } else if (option == "--route") {
        map.request.route_path = VH_TRY(value_after(args, i));
    } else if (option == "--track") {
        map.request.track_path = VH_TRY(value_after(args, i));
    } else if (option == "--fit") {
        // --fit and --whole write the same member, so the later one wins when both are given. With
        // neither, extent keeps its starting value, and the choice is left to the code that draws
        // the map.
        map.request.extent = MapExtent::Fit;
    } else if (option == "--whole") {
        map.request.extent = MapExtent::Whole;
    } else if (option == "--scale") {
        map.request.scale = VH_TRY(number_after(args, i, kMinMapScale, kMaxMapScale, "a number from 0.05 to 8"));
    } else {
        return false;
    }
    return true;
}

TextResult<Command> parse_map(Args args) {
    command::Map map;
    // The lambda only binds map to map_option's third parameter; its result type is taken from
    // that function, so errors and the unknown-option answer pass through unchanged.
    const auto positional = VH_TRY(walk(args, [&](Args a, std::size_t& i) { return map_option(a, i, map); }));
    if (!positional) return command::Help{help(kMapHelp, false, kMapOptions)};
    VH_TRY(at_most_archive(*positional, map.archive));
    return map;
}

TextResult<Command> parse_editor(Args args) {
    command::Editor editor;
    const auto positional = VH_TRY(walk(args, [&](Args a, std::size_t& i) -> TextResult<bool> {
        if (a[i] == "--force") {
            editor.force = true;
        } else if (a[i] == "-o") {
            editor.output = VH_TRY(output_after(a, i, "a file name"));
        } else if (a[i] == "--route") {
            editor.request.route_path = VH_TRY(value_after(a, i));
        } else if (a[i] == "--size") {
            // Fills the request's own width and height, which keep their starting values when
            // --size is absent.
            VH_TRY(size_after(a, i, editor.request.width, editor.request.height));
        } else {
            return false;
        }
        return true;
    }));
    if (!positional) return command::Help{help(kEditorHelp, false, kEditorOptions)};
    // The route file is given only by --route, so a single positional argument is taken as the
    // archive, and a second one is refused.
    VH_TRY(at_most_archive(*positional, editor.archive));
    return editor;
}

TextResult<Command> parse_frame(Args args) {
    command::Frame frame;
    // Each call gets the same frame, so the request builds up over the walk and is returned only
    // after the positional check below.
    const auto positional = VH_TRY(walk(args, [&](Args a, std::size_t& i) { return frame_option(a, i, frame); }));
    if (!positional) return command::Help{help(kFrameHelp, false, kFrameOptions)};
    VH_TRY(at_most_archive(*positional, frame.archive));
    return frame;
}

}  // namespace

TextResult<Command> parse_command_line(std::span<const std::string> args) {
    // Has to come before args[0] is read, since reading an element of an empty span is undefined.
    if (args.empty()) {
        return std::unexpected(std::string("Expected a command: list, extract, png, obj, frame, debrief, map or editor (see --help)"));
    }
    const std::string& name = args[0];
    // With a command alone this is an empty span, which walk accepts: \"list\" then uses the
    // default archive, while \"extract\" fails for want of a name.
    const Args rest = args.subspan(1);
    // Only --help as the very first argument gives the tool's usage; after a command it is walk
    // that finds it and gives that command's own text.
    if (name == "--help") return command::Help{kUsageText};
    if (name == "list") return parse_list(rest);
    if (name == "extract") {
        return parse_entry_command<command::Extract>(
            rest, kExtractHelp, "-o FILE        where to write the bytes (- for standard output)\n");
    }
    if (name == "png") {
        return parse_entry_command<command::Png>(
            rest, kPngHelp, "-o FILE.png    where to write the picture (- for standard output)\n");
    }
    if (name == "obj") return parse_obj(rest);
    if (name == "frame") return parse_frame(rest);
    if (name == "debrief") return parse_debrief(rest);
    if (name == "map") return parse_map(rest);
    if (name == "editor") return parse_editor(rest);
    // Names are compared exactly, so \"List\" or \"-h\" ends here. A new command needs its branch
    // above, its struct in the Command variant, and its name in kUsageText and in the message for
    // an empty command line.
    return std::unexpected("Unknown command: " + name);
}

}  // namespace vh::res
