#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/framebuffer.hpp"
#include "core/result.hpp"

namespace vh::res {

struct EditorRequest {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    std::optional<std::string> route_path;  // a new route when absent
};

// The route editor's first frame as the window shows it on opening the
// route file (--edit-route): the terrain's map around the route, the route
// on it with what is wrong with each point, and the editor's lines of help.
// A route file that does not read is refused as the editor refuses it.
TextResult<Framebuffer> draw_editor(const std::string& archive_path, const EditorRequest& request);

}  // namespace vh::res
