#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/flight_context.hpp"
#include "app/flight_session.hpp"
#include "app/player_controls.hpp"
#include "app/player_files.hpp"
#include "app/route_file.hpp"
#include "app/settings.hpp"
#include "app/window.hpp"
#include "core/result.hpp"
#include "render/map_view.hpp"
#include "render/route_editor_view.hpp"
#include "training/route_draft.hpp"

namespace vh {

// Clicked positions are kept to a tenth of a unit, so that the file says
// exactly where the point is.
inline constexpr float kEditorGrid = 0.1f;
// Zoom steps, the closest and the pan speed (pixels a second).
inline constexpr float kEditorZoomStep = 1.25f;
inline constexpr float kEditorPanSpeed = 600.0f;
// How long after the route is complete a flight returns to the editor.
inline constexpr std::int64_t kEditorFlightReturnNs = 3'000'000'000;

// The route editor, one frame at a time like the flight: the terrain's map
// (the colour layer shaded by height) with the route over it, its legs,
// each checkpoint's circle, the landing flag and the start. A click adds a
// checkpoint, a drag moves one (or, on open ground, the map), a right
// click or Delete removes one; the wheel and + - zoom, the arrows pan.
// Ctrl+S saves the route file, F5 flies the route at once and comes back
// here when the flight ends (Escape) or a few seconds after it is
// complete. A route that the flight would refuse is not saved nor flown;
// each point says on the map what is wrong with it.
class EditorSession {
public:
    // `context` holds the terrain, the helicopter and the framebuffer; its
    // route, flight and training are replaced for every flight. `file`
    // keeps the route when it is saved.
    EditorSession(FlightContext& context, FrameWindow& window, const PlayerSetup& setup, PlayerFiles* files,
                  RouteFile& file, Clock& stopwatch, std::int64_t now_ns, RouteDraft draft);

    // Goes on while the window is open and the editor was not left.
    bool running() const;
    Status frame(std::int64_t now_ns);

    const RouteDraft& draft() const { return draft_; }
    bool changed() const { return changed_; }
    bool flying() const { return flight_.has_value(); }
    // Where the world lies on the picture now.
    const MapTransform& map() const { return map_; }
    // The world position of point i (from 0).
    WorldPoint point_position(std::size_t i) const;

private:
    void fit_view();
    void read_mouse(std::int64_t now_ns);
    void read_keys(float dt, std::int64_t now_ns);
    void save(std::int64_t now_ns);
    void fly(std::int64_t now_ns);
    // The point under a picture position, if any.
    std::optional<std::size_t> point_at(ScreenPoint s) const;
    DraftPoint point_for(ScreenPoint s) const;
    void zoom(float factor, ScreenPoint about);
    // Why the route cannot be kept or flown, the first reason, in the
    // editor's words; empty when it can.
    std::string first_problem() const;
    void draw(std::int64_t now_ns);
    RouteEditorScene scene() const;

    FlightContext& context_;
    FrameWindow& window_;
    Clock& stopwatch_;
    PlayerSetup setup_;
    PlayerFiles* files_;
    RouteFile& file_;
    PlayerControls player_;
    RouteDraft draft_;
    std::string name_;  // the route file's
    WorldPoint start_;
    MapLayer layer_;
    MapTransform map_;
    float fit_scale_ = 1;  // the whole terrain in the frame
    bool changed_ = false;
    bool left_editor_ = false;
    bool leave_armed_ = false;
    bool escape_from_flight_ = false;
    std::optional<std::size_t> selected_;
    // The left button: held on the last frame, and what its press began.
    bool left_down_ = false;
    std::optional<std::size_t> dragged_;
    std::optional<ScreenPoint> pressed_at_;
    std::optional<ScreenPoint> last_pointer_;
    bool panning_ = false;
    bool right_down_ = false;
    std::int64_t previous_frame_;
    std::optional<FlightSession> flight_;
    std::optional<std::int64_t> completed_at_;
};

}  // namespace vh
