#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/result.hpp"
#include "res/debrief.hpp"
#include "res/editor_picture.hpp"
#include "res/frame_picture.hpp"
#include "res/terrain_map.hpp"

namespace vh::res {

inline constexpr const char* kDefaultArchive = "RESOURCE.RES";

// The output path that means standard output.
inline constexpr const char* kStandardOutput = "-";

namespace command {
struct Help {
    std::string text;  // the usage of the tool or of one command
};
struct List {
    std::string archive = kDefaultArchive;
};
// Every command that writes files refuses to replace an existing one
// unless `force` is on.
struct Extract {
    std::string archive = kDefaultArchive;
    std::string name;
    std::optional<std::string> output;
    bool force = false;
};
struct Png {
    std::string archive = kDefaultArchive;
    std::string name;
    std::optional<std::string> output;
    bool force = false;
};
struct Obj {
    std::string archive = kDefaultArchive;
    std::optional<std::string> folder;
    bool force = false;
};
struct Frame {
    std::string archive = kDefaultArchive;
    FrameRequest request;
    std::optional<std::string> output;
    bool force = false;
};
struct Debrief {
    DebriefRequest request;
};
struct Map {
    std::string archive = kDefaultArchive;
    MapRequest request;
    std::optional<std::string> output;
    bool force = false;
};
struct Editor {
    std::string archive = kDefaultArchive;
    EditorRequest request;
    std::optional<std::string> output;
    bool force = false;
};
}  // namespace command

using Command = std::variant<command::Help, command::List, command::Extract, command::Png, command::Obj,
                             command::Frame, command::Debrief, command::Map, command::Editor>;

// The usage of the whole tool: one line per command.
extern const char* const kUsageText;

// Walks the arguments (without the program's name): the command, then its
// arguments from left to right. "--help" anywhere before "--" asks for the
// command's usage; "--" makes every later argument a name or path, even one
// that begins with '-'. Options may be repeated; the last one wins.
TextResult<Command> parse_command_line(std::span<const std::string> args);

}  // namespace vh::res
