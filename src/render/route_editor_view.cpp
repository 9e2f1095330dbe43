/*
 * Frames a route draft on the map, names what is wrong with it and paints the editor's picture.
 * Draft points are offsets from the start, and are turned into world positions before they are
 * measured or drawn. The view is computed apart from the drawing, which takes whatever map
 * transform it is handed. Tints, labels and the message under the panel all come from the draft's
 * own list of issues, so they agree with one another.
 */
#include "render/route_editor_view.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "render/shapes.hpp"
#include "render/text.hpp"
#include "training/training.hpp"

namespace vh {
namespace {

// A terrain's edges on the map, a problem's mark, the panel behind the text.
constexpr std::uint32_t kEditorEdgeColour = 0xFF3030;
constexpr std::uint32_t kEditorProblemColour = 0xFF5040;
constexpr std::uint32_t kEditorPanelColour = 0x152529;

// Indices count from zero and the text from one: point 2 reads "PONTO 3". TooMany names no point
// and leaves the switch for the last return.
std::string point_problem_text(const PointIssue& issue) {
    const std::string point = "PONTO " + std::to_string(issue.point + 1);
    switch (issue.problem) {
    case PointProblem::OffTerrain: return point + " FORA DO TERRENO";
    case PointProblem::NearStart: return point + " A 12 OU MENOS DA PARTIDA";
    case PointProblem::Overlaps: return point + " SOBREPOE O PONTO " + std::to_string(issue.other + 1);
    case PointProblem::TooMany: break;
    }
    return "MAIS DE " + std::to_string(kMaxRoutePoints) + " PONTOS";
}

// The reason beside the point on the map.
std::string_view point_problem_word(PointProblem problem) {
    switch (problem) {
    case PointProblem::OffTerrain: return "FORA DO TERRENO";
    case PointProblem::NearStart: return "PERTO DA PARTIDA";
    case PointProblem::Overlaps: return "SOBREPOE";
    case PointProblem::TooMany: break;
    }
    return "PONTO A MAIS";
}

// The index is not checked; i must be below the number of draft points.
WorldPoint point_at(const RouteEditorScene& scene, std::size_t i) {
    return {scene.start.x + scene.draft.points[i].dx, scene.start.z + scene.draft.points[i].dz};
}

}  // namespace

MapTransform route_editor_view(const PixelRect& area, const Terrain& terrain, const RouteEditorScene& scene) {
    MapTransform map = MapTransform::fit(area, terrain.width(), terrain.height());
    // The scale at which the whole terrain fits, kept before map.scale is replaced because the
    // zoom-out limit is half of it.
    const float whole = map.scale;
    // The box begins as the start alone, so an empty draft still gives a view, centred there and
    // kLeast units across at the least.
    float left = scene.start.x, right = scene.start.x, bottom = scene.start.z, top = scene.start.z;
    for (std::size_t i = 0; i < scene.draft.points.size(); ++i) {
        const WorldPoint p = point_at(scene, i);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.z);
        top = std::max(top, p.z);
    }
    // At least a few hundred units across, so that there is room to add
    // points 24 units apart.
    constexpr float kMargin = 60.0f, kLeast = 320.0f;
    const float width = std::max(kLeast, right - left + 2 * kMargin);
    const float depth = std::max(kLeast, top - bottom + 2 * kMargin);
    const auto area_w = static_cast<float>(area.right - area.left);
    const auto area_h = static_cast<float>(area.bottom - area.top);
    map.centre = {(left + right) / 2, (bottom + top) / 2};
    // The tighter axis decides, so both extents fit unless a limit steps in. Start (1000, 1000)
    // with one point 400 east: width 520, depth 320, centre (1200, 1000); an area of 1040 by 800
    // gives min(2, 2.5) = 2.
    map.scale = std::clamp(std::min(area_w / width, area_h / depth), whole / 2, kEditorMaxScale);
    return map;
}

std::string route_editor_problem(const RouteEditorScene& scene, const Terrain& terrain) {
    // Tested apart from the issues, which are about points: an empty route gets its own message
    // first.
    if (scene.draft.points.empty()) return "A ROTA PRECISA DE UM PONTO";
    const std::vector<PointIssue> issues = scene.draft.issues(scene.start, terrain);
    if (!issues.empty()) return point_problem_text(issues.front());
    return {};
}

void draw_route_editor(Framebuffer& fb, std::uint32_t s, const MapLayer& layer, const MapTransform& map,
                       const Terrain& terrain, const RouteEditorScene& scene) {
    const MapMarkSizes sizes = MapMarkSizes::for_frame(fb.height);
    draw_map_terrain(fb, layer, map);

    // The terrain's edges: a point beyond them is off the terrain.
    const auto w = static_cast<float>(terrain.width());
    const auto d = static_cast<float>(terrain.height());
    const std::array<WorldPoint, 4> corners{WorldPoint{0, 0}, WorldPoint{w, 0}, WorldPoint{w, d}, WorldPoint{0, d}};
    for (std::size_t i = 0; i < 4; ++i)
        draw_map_line(fb, map, corners[i], corners[(i + 1) % 4], sizes.line, kEditorEdgeColour);

    // Holds every draft point in the draft's order, so the index in an issue also picks its
    // position here.
    std::vector<WorldPoint> points;
    for (std::size_t i = 0; i < scene.draft.points.size(); ++i) points.push_back(point_at(scene, i));
    draw_map_route(fb, map,
                   {.start = scene.start, .points = points, .current = scene.selected, .radius = kConfirmationRadius},
                   sizes);
    // The landing flag belongs to the last point; the test for empty must come before back().
    if (scene.draft.landing && !points.empty()) draw_map_flag(fb, map, points.back(), sizes.flag, kMapFlagColour);
    // What is wrong, where it is wrong: the point tinted, the reason under it.
    for (const PointIssue& issue : scene.draft.issues(scene.start, terrain)) {
        const WorldPoint p = points[issue.point];
        std::array<ScreenPoint, 16> images;
        // The radius is in world units, and the scale makes it pixels. The first n entries of
        // images are the ones to read.
        const std::size_t n = each_image(map, p, kConfirmationRadius * map.scale, images);
        for (std::size_t k = 0; k < n; ++k)
            fill_disc(fb, map.area, images[k], kConfirmationRadius * map.scale, kEditorProblemColour, 96, 0, 0);
        const float below = (10.0f * static_cast<float>(sizes.text_scale) + 2 * sizes.line) / map.scale;
        draw_map_label(fb, map, {p.x, p.z - below}, kConfirmationRadius * map.scale + 2 * sizes.line,
                       point_problem_word(issue.problem), sizes.text_scale);
    }

    // The file, the route and the keys, top left; the first problem under them.
    const std::string title = "EDITOR DE ROTA: " + std::string(scene.file_name);
    const std::string state = std::to_string(scene.draft.points.size()) + " PONTOS | POUSO: " +
                              (scene.draft.landing ? "SIM" : "NAO") + (scene.changed ? " | ALTERADA" : "");
    // These are views into title and state, which must outlive the drawing of the text below.
    const std::array<std::string_view, 5> lines{title, state, kEditorHintLines[0], kEditorHintLines[1],
                                                kEditorHintLines[2]};
    std::size_t columns = 0;
    for (const std::string_view line : lines) columns = std::max(columns, line.size());
    const std::int64_t pad = 4 * s;
    // Five lines of 12s and a pad of 4s at both ends, less the 4s gap the last line does not need:
    // 64s, or 128 rows at s = 2.
    const std::int64_t panel_bottom = static_cast<std::int64_t>(12 * s * lines.size()) + 2 * pad - 4 * s;
    // Eight columns of s pixels per character of the longest line; at weight 208 of 256 the map
    // still shows faintly through.
    fill_box(fb, whole_frame(fb), 0, 0, static_cast<std::int64_t>(8 * s * columns) + 2 * pad, panel_bottom,
             kEditorPanelColour, 208);
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text(fb, static_cast<std::uint32_t>(pad), static_cast<std::uint32_t>(pad) + 12 * s * static_cast<std::uint32_t>(i),
                  s, lines[i]);
    if (const std::string problem = route_editor_problem(scene, terrain); !problem.empty()) {
        // Starts on the row where the panel ends, so the two translucent boxes do not overlap and
        // darken a seam. The strip has its own width, fitted to the message, which sits 2s below
        // its top.
        fill_box(fb, whole_frame(fb), 0, panel_bottom, static_cast<std::int64_t>(8 * s * problem.size()) + 2 * pad,
                 panel_bottom + 12 * s, kEditorPanelColour, 208);
        draw_text(fb, static_cast<std::uint32_t>(pad), static_cast<std::uint32_t>(panel_bottom + 2 * s), s, problem,
                  kEditorProblemColour);
    }
}

}  // namespace vh
