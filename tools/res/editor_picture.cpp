/*
 * Draws a single still of the route editor, from a route file or from a blank draft. The route is
 * read before the terrain, so when both are faulty the route's error is the one reported.
 */
#include "res/editor_picture.hpp"

#include <cstring>

#include "core/file_read.hpp"
#include "render/route_editor_view.hpp"
#include "training/training_flight.hpp"

namespace vh::res {

TextResult<Framebuffer> draw_editor(const std::string& archive_path, const EditorRequest& request) {
    RouteDraft draft = RouteDraft::blank();
    std::string name = "new.route";
    if (request.route_path) {
        name = *request.route_path;
        // The size limit applies at reading, before any parsing.
        const auto bytes = read_small_file(name, kMaxRouteFileSize);
        if (!bytes) {
            if (bytes.error().kind == FileReadError::Kind::NotRegularFile) return std::unexpected(name + ": not a regular file");
            if (bytes.error().kind == FileReadError::Kind::TooLarge)
                return std::unexpected(name + ": larger than 1 MiB, too large for a route file");
            // The two kinds with words of their own are dealt with above, so what remains is
            // described by its system error number.
            return std::unexpected(name + ": " + std::strerror(bytes.error().os_error));
        }
        draft = VH_TRY_WITH(RouteDraft::parse(*bytes), prefixed(name));
    }
    const Terrain terrain = VH_TRY(Terrain::load(archive_path));
    Framebuffer picture(request.width, request.height);
    const RouteEditorScene scene{
        .draft = draft, .start = start_position(terrain), .selected = std::nullopt, .file_name = name, .changed = false};
    const MapTransform map = route_editor_view({0, 0, picture.width, picture.height}, terrain, scene);
    // The scale is a whole number: a width of 1280 gives 2, and 600 would give 0 but is raised to
    // 1.
    draw_route_editor(picture, std::max<std::uint32_t>(1, request.width / 640), MapLayer(terrain), map, terrain, scene);
    return picture;
}

}  // namespace vh::res
