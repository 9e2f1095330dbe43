#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/framebuffer.hpp"
#include "flight/flight.hpp"
#include "render/map_view.hpp"
#include "training/route_draft.hpp"
#include "world/terrain.hpp"

namespace vh {

// The route editor's lines of help over the map.
inline constexpr std::array<std::string_view, 3> kEditorHintLines{
    "CLIQUE: NOVO PONTO | ARRASTAR: MOVER | DIREITO OU DEL: APAGAR",
    "RODA OU + -: ZOOM | SETAS: MAPA | P: POUSO | HOME: VER ROTA",
    "CTRL+S: SALVAR | F5: VOAR | ESC: SAIR",
};
// The closest the editor's map comes, in pixels per unit.
inline constexpr float kEditorMaxScale = 16.0f;

// What the route editor shows.
struct RouteEditorScene {
    const RouteDraft& draft;
    WorldPoint start;                  // where every flight begins
    std::optional<std::size_t> selected;  // the point last clicked
    std::string_view file_name;
    bool changed = false;  // edits not saved
};

// The editor's view of a route: the start and every point with a margin,
// and at least a few hundred units across (room to add points), north-up,
// no closer than kEditorMaxScale and no farther than half the scale at
// which the whole terrain fits the area.
MapTransform route_editor_view(const PixelRect& area, const Terrain& terrain, const RouteEditorScene& scene);

// Why the route cannot be kept or flown yet, the first reason, in the
// editor's words ("PONTO 3 FORA DO TERRENO"); empty when nothing stops it.
std::string route_editor_problem(const RouteEditorScene& scene, const Terrain& terrain);

// The editor's frame: the map (`layer` under `map`), the terrain's edges,
// the route with its legs, circles, numbers, the start and the landing
// flag; every point the flight would refuse tinted, with its reason beside
// it; the file, the route's state and the keys at the top left, the first
// problem under them.
void draw_route_editor(Framebuffer& framebuffer, std::uint32_t text_scale, const MapLayer& layer,
                       const MapTransform& map, const Terrain& terrain, const RouteEditorScene& scene);

}  // namespace vh
