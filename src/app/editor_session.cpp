#include "app/editor_session.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "core/digest.hpp"
#include "render/overlay.hpp"
#include "render/shapes.hpp"
#include "render/route_editor_view.hpp"
#include "render/text.hpp"
#include "training/training.hpp"

namespace vh {
namespace {

// A press that moves farther than this is a drag, not a click.
constexpr float kClickSlop = 4.0f;

float on_grid(float v) { return std::round(v / kEditorGrid) * kEditorGrid; }

void note(PlayerControls& player, std::string_view first, std::string_view second, std::int64_t now_ns) {
    const std::array<std::string_view, 2> lines{first, second};
    player.show_note(lines, now_ns);
}

}  // namespace

EditorSession::EditorSession(FlightContext& context, FrameWindow& window, const PlayerSetup& setup,
                             PlayerFiles* files, RouteFile& file, Clock& stopwatch, std::int64_t now_ns,
                             RouteDraft draft)
    : context_(context),
      window_(window),
      stopwatch_(stopwatch),
      setup_(setup),
      files_(files),
      file_(file),
      player_(files, window.audio_rate(),
              overlay_columns(context.framebuffer.width, context.text_scale, OverlayPlace::BottomLeft)),
      draft_(std::move(draft)),
      start_(start_position(context.terrain)),
      layer_(context.terrain),
      previous_frame_(now_ns) {
    player_.apply(setup, window_, now_ns);
    const Framebuffer& fb = context_.framebuffer;
    map_ = MapTransform::fit({0, 0, fb.width, fb.height}, context_.terrain.width(), context_.terrain.height());
    fit_scale_ = map_.scale;
    name_ = file_.name();
    fit_view();
}

bool EditorSession::running() const {
    if (!window_.is_open()) return false;
    if (flight_) return true;
    return !left_editor_;
}

WorldPoint EditorSession::point_position(std::size_t i) const {
    return {start_.x + draft_.points[i].dx, start_.z + draft_.points[i].dz};
}

void EditorSession::fit_view() { map_ = route_editor_view(map_.area, context_.terrain, scene()); }

RouteEditorScene EditorSession::scene() const {
    return {.draft = draft_, .start = start_, .selected = selected_, .file_name = name_, .changed = changed_};
}

void EditorSession::zoom(float factor, ScreenPoint about) {
    // The world under `about` stays under it.
    const WorldPoint before = map_.to_world(about);
    map_.scale = std::clamp(map_.scale * factor, fit_scale_ / 2, kEditorMaxScale);
    const WorldPoint after = map_.to_world(about);
    map_.centre.x += before.x - after.x;
    map_.centre.z += before.z - after.z;
}

std::optional<std::size_t> EditorSession::point_at(ScreenPoint s) const {
    // Within the circle, or a few pixels of its centre when it is small;
    // the nearest of the repeats the map shows.
    const float reach = std::max(kConfirmationRadius * map_.scale, 10.0f);
    std::optional<std::size_t> best;
    float best_distance = reach;
    for (std::size_t i = 0; i < draft_.points.size(); ++i) {
        std::array<ScreenPoint, 16> images;
        const std::size_t n = each_image(map_, point_position(i), reach, images);
        for (std::size_t k = 0; k < n; ++k) {
            const float d = std::hypot(images[k].x - s.x, images[k].y - s.y);
            if (d <= best_distance) {
                best_distance = d;
                best = i;
            }
        }
    }
    return best;
}

// A new point under a picture position: on the terrain's own copy of the
// spot clicked (the map repeats the terrain), to a tenth of a unit.
DraftPoint EditorSession::point_for(ScreenPoint s) const {
    const WorldPoint w = map_.wrapped(map_.to_world(s));
    return {on_grid(w.x - start_.x), on_grid(w.z - start_.z), {}};
}

void EditorSession::read_mouse(std::int64_t now_ns) {
    const std::optional<PointerPosition> pointer = window_.picture_pointer();
    const std::optional<ScreenPoint> at =
        pointer ? std::optional<ScreenPoint>(ScreenPoint{pointer->x, pointer->y}) : std::nullopt;
    const bool left = window_.is_left_button_down();
    const bool right = window_.is_right_button_down();

    if (left && !left_down_ && at) {
        // A press on a point takes it; elsewhere it may become a click or
        // a drag of the map.
        dragged_ = point_at(*at);
        if (dragged_) selected_ = dragged_;
        pressed_at_ = *at;
        panning_ = false;
    } else if (left && at && last_pointer_) {
        const WorldPoint now = map_.to_world(*at), before = map_.to_world(*last_pointer_);
        if (dragged_) {
            // The point follows the pointer, by how far it moved.
            DraftPoint& p = draft_.points[*dragged_];
            const float dx = on_grid(p.dx + now.x - before.x), dz = on_grid(p.dz + now.z - before.z);
            if (dx != p.dx || dz != p.dz) {
                // Kept to the grid, it moves by whole steps; the pointer's
                // remainder is carried by measuring from where it was.
                p.dx = dx;
                p.dz = dz;
                changed_ = true;
                leave_armed_ = false;
            }
        } else if (pressed_at_) {
            if (!panning_ && std::hypot(at->x - pressed_at_->x, at->y - pressed_at_->y) > kClickSlop) panning_ = true;
            if (panning_) {
                map_.centre.x -= now.x - before.x;
                map_.centre.z -= now.z - before.z;
            }
        }
    } else if (!left && left_down_) {
        // Released: a press that did not move adds a point.
        if (!dragged_ && !panning_ && pressed_at_) {
            if (draft_.points.size() >= kMaxRoutePoints) {
                player_.show_note(std::array<std::string_view, 1>{"NO MAXIMO 32 PONTOS"}, now_ns);
            } else {
                draft_.points.push_back(point_for(*pressed_at_));
                selected_ = draft_.points.size() - 1;
                changed_ = true;
                leave_armed_ = false;
            }
        }
        dragged_.reset();
        pressed_at_.reset();
        panning_ = false;
    }
    if (right && !right_down_ && at && !left) {
        if (const auto hit = point_at(*at)) {
            draft_.points.erase(draft_.points.begin() + static_cast<std::ptrdiff_t>(*hit));
            selected_.reset();
            changed_ = true;
            leave_armed_ = false;
        }
    }
    if (const int steps = window_.wheel_steps(); steps != 0 && at) {
        zoom(std::pow(kEditorZoomStep, static_cast<float>(steps)), *at);
    }
    left_down_ = left;
    right_down_ = right;
    // Positions are measured from the last frame the button was held with
    // the pointer on the picture.
    last_pointer_ = at;
}

void EditorSession::read_keys(float dt, std::int64_t now_ns) {
    const FrameWindow& w = window_;
    const bool ctrl = w.is_key_down(Key::LeftCtrl) || w.is_key_down(Key::RightCtrl);
    if (ctrl && w.was_key_pressed(Key::S)) save(now_ns);
    if (w.was_key_pressed(Key::F5)) {
        fly(now_ns);
        if (flight_) return;
    }
    if (w.was_key_pressed(Key::P)) {
        draft_.landing = !draft_.landing;
        changed_ = true;
        leave_armed_ = false;
    }
    if ((w.was_key_pressed(Key::Delete) || w.was_key_pressed(Key::Backspace)) && selected_ &&
        *selected_ < draft_.points.size()) {
        draft_.points.erase(draft_.points.begin() + static_cast<std::ptrdiff_t>(*selected_));
        selected_.reset();
        changed_ = true;
        leave_armed_ = false;
    }
    if (w.was_key_pressed(Key::Home)) fit_view();
    const ScreenPoint centre{static_cast<float>(map_.area.left + map_.area.right) / 2,
                             static_cast<float>(map_.area.top + map_.area.bottom) / 2};
    if (w.was_key_pressed(Key::Equals) || w.was_key_pressed(Key::KeypadPlus) || w.was_key_pressed(Key::PageUp))
        zoom(kEditorZoomStep, centre);
    if (w.was_key_pressed(Key::Minus) || w.was_key_pressed(Key::KeypadMinus) || w.was_key_pressed(Key::PageDown))
        zoom(1 / kEditorZoomStep, centre);
    // The arrows (and I J K L) move the view over the map.
    const auto held = [&](Key a, Key b) { return w.is_key_down(a) || w.is_key_down(b) ? 1.0f : 0.0f; };
    const float step = kEditorPanSpeed * std::min(dt, 0.1f) / map_.scale;
    map_.centre.x += (held(Key::Right, Key::L) - held(Key::Left, Key::J)) * step;
    map_.centre.z += (held(Key::Up, Key::I) - held(Key::Down, Key::K)) * step;

    // The Escape that ended a flight is no Escape of the editor's.
    if (!w.is_key_down(Key::Escape)) escape_from_flight_ = false;
    if (w.was_key_pressed(Key::Escape) && !escape_from_flight_) {
        // Unsaved changes ask for a second Escape.
        if (changed_ && !leave_armed_) {
            leave_armed_ = true;
            player_.show_note(std::array<std::string_view, 2>{"ROTA NAO SALVA", "ESC DE NOVO PARA SAIR"}, now_ns);
        } else {
            left_editor_ = true;
        }
    }
}

std::string EditorSession::first_problem() const { return route_editor_problem(scene(), context_.terrain); }

void EditorSession::save(std::int64_t now_ns) {
    // What the flight would refuse is not kept.
    std::string problem = first_problem();
    if (problem.empty()) {
        if (const auto route = draft_.flyable(start_, context_.terrain); !route) problem = route.error();
    }
    if (!problem.empty()) {
        note(player_, "ROTA NAO SALVA:", problem, now_ns);
        return;
    }
    const Status saved = file_.save(draft_.text());
    if (!saved) {
        note(player_, "FALHA AO SALVAR A ROTA:", saved.error(), now_ns);
        return;
    }
    changed_ = false;
    leave_armed_ = false;
    note(player_, "ROTA SALVA EM", file_.name(), now_ns);
}

void EditorSession::fly(std::int64_t now_ns) {
    std::string problem = first_problem();
    TextResult<TrainingRoute> route = draft_.flyable(start_, context_.terrain);
    if (problem.empty() && !route) problem = route.error();
    if (!problem.empty()) {
        note(player_, "NAO DA PARA VOAR:", problem, now_ns);
        return;
    }
    // The training refers to the route's rules: the new route is in place
    // before the training that reads it, and the old one goes after.
    auto flown = std::make_unique<const TrainingRoute>(std::move(*route));
    context_.flight = place_at_start(context_.terrain);
    context_.training = TrainingState(*flown, context_.flight);
    context_.route = std::move(flown);
    context_.route_digest = Digest().add(draft_.text()).value();
    PlayerSetup setup = setup_;
    setup.warnings.clear();
    setup.settings.fullscreen = player_.fullscreen();
    setup.settings.muted = player_.muted();
    flight_.emplace(context_, window_, setup, files_, stopwatch_, now_ns);
    // At once: no briefing.
    flight_->take_over(now_ns, 0.0f);
    completed_at_.reset();
}

Status EditorSession::frame(std::int64_t now) {
    if (flight_) {
        // Escape ends the flight, and a while after the route is complete
        // it ends by itself: back to the editor.
        const bool done = completed_at_ && now - *completed_at_ >= kEditorFlightReturnNs;
        if (flight_->running() && !done) {
            const Status flown = flight_->frame(now);
            if (context_.flight.completed && !completed_at_) completed_at_ = now;
            previous_frame_ = now;
            return flown;
        }
        flight_.reset();
        if (!window_.is_open()) return {};
        // A button held from the flight is no press of the editor's.
        left_down_ = window_.is_left_button_down();
        right_down_ = window_.is_right_button_down();
        pressed_at_.reset();
        dragged_.reset();
        escape_from_flight_ = true;
    }
    player_.read_input(window_, false, now);
    const float dt = seconds_between(previous_frame_, now);
    read_mouse(now);
    read_keys(dt, now);
    if (flight_) return flight_->frame(now);

    const std::int64_t draw_start = stopwatch_.now_ns();
    draw(now);
    VH_TRY(player_.present(window_, context_.framebuffer, stopwatch_, draw_start, now));
    previous_frame_ = now;
    return {};
}

void EditorSession::draw(std::int64_t now) {
    Framebuffer& fb = context_.framebuffer;
    draw_route_editor(fb, context_.text_scale, layer_, map_, context_.terrain, scene());
    player_.draw_overlays(fb, context_.text_scale, now);
    player_.take_screenshot(window_, fb, now);
}

}  // namespace vh
