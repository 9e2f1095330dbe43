#include "res/terrain_map.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "core/numeric.hpp"
#include "flight/flight.hpp"
#include "render/colour.hpp"
#include "render/text.hpp"
#include "render/view_constants.hpp"
#include "res/flight_summary.hpp"
#include "training/flight_record.hpp"
#include "training/training.hpp"
#include "training/training_flight.hpp"

namespace vh::res {
namespace {

// The world rectangle a picture shows: its top-left corner and the pixels
// per world unit. North (+z) is up, as the editor and the moving map show
// it: `top` is the largest z, and z falls down the picture.
struct MapWindow {
    float left = 0, top = 0;
    float scale = 1;
    bool wraps = false;  // the picture is the whole terrain, and repeats like it
};

// Drawing on the map picture in world coordinates.
class MapCanvas {
public:
    MapCanvas(Framebuffer& picture, const MapWindow& window) : picture_(picture), window_(window) {}

    void plot(std::int64_t x, std::int64_t z, std::uint32_t colour) {
        const auto w = static_cast<std::int64_t>(picture_.width);
        const auto h = static_cast<std::int64_t>(picture_.height);
        if (window_.wraps) {
            x = ((x % w) + w) % w;
            z = ((z % h) + h) % h;
        } else if (x < 0 || z < 0 || x >= w || z >= h) {
            return;
        }
        picture_.pixels[static_cast<std::size_t>(z) * picture_.width + static_cast<std::size_t>(x)] = colour;
    }

    float px(float x) const { return (x - window_.left) * window_.scale; }
    float pz(float z) const { return (window_.top - z) * window_.scale; }

    // A line two pixels wide between world positions, the second given as
    // an offset from the first.
    void line(float x, float z, float dx, float dz, std::uint32_t colour) {
        const float x0 = px(x), z0 = pz(z);
        const float ex = dx * window_.scale, ez = -dz * window_.scale;
        const auto steps = static_cast<std::int64_t>(std::ceil(std::max(std::fabs(ex), std::fabs(ez)))) + 1;
        for (std::int64_t i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const auto cx = static_cast<std::int64_t>(std::floor(x0 + ex * t));
            const auto cz = static_cast<std::int64_t>(std::floor(z0 + ez * t));
            plot(cx, cz, colour);
            plot(cx + 1, cz, colour);
            plot(cx, cz + 1, colour);
        }
    }

    // A ring two pixels wide of `radius` world units.
    void ring(float x, float z, float radius, std::uint32_t colour) {
        const float r = radius * window_.scale;
        const auto steps = static_cast<std::int64_t>(std::ceil(16.0f * r)) + 8;
        for (std::int64_t i = 0; i < steps; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(steps);
            for (const float rr : {r, r - 1.0f}) {
                plot(static_cast<std::int64_t>(std::floor(px(x) + rr * std::sin(a))),
                     static_cast<std::int64_t>(std::floor(pz(z) + rr * std::cos(a))), colour);
            }
        }
    }

    // A filled square of `side` pixels centred on a world position.
    void square(float x, float z, std::int64_t side, std::uint32_t colour) {
        const auto cx = static_cast<std::int64_t>(std::floor(px(x)));
        const auto cz = static_cast<std::int64_t>(std::floor(pz(z)));
        for (std::int64_t j = -side / 2; j < side - side / 2; ++j)
            for (std::int64_t i = -side / 2; i < side - side / 2; ++i) plot(cx + i, cz + j, colour);
    }

    // A cross of two diagonals, `arm` pixels from the centre, on a dark
    // outline so that it shows on any ground.
    void cross(float x, float z, std::int64_t arm, std::uint32_t colour) {
        const auto cx = static_cast<std::int64_t>(std::floor(px(x)));
        const auto cz = static_cast<std::int64_t>(std::floor(pz(z)));
        for (const auto& [c, width] : {std::pair{kMapLabelBackground, std::int64_t{2}}, std::pair{colour, std::int64_t{1}}}) {
            for (std::int64_t i = -arm; i <= arm; ++i) {
                for (std::int64_t w = -width; w <= width; ++w) {
                    plot(cx + i + w, cz + i, c);
                    plot(cx + i + w, cz - i, c);
                }
            }
        }
    }

    // A text on a dark plate with its top-left corner `left`, `top` pixels
    // in; false, and nothing drawn, where it would not fit in the picture.
    bool plate(std::int64_t left, std::int64_t top, std::string_view text) {
        const auto width = static_cast<std::int64_t>(8 * text.size()) + 2;
        if (left < 0 || top < 0 || left + width > static_cast<std::int64_t>(picture_.width) ||
            top + 10 > static_cast<std::int64_t>(picture_.height))
            return false;
        fill(left, top, width, 10, kMapLabelBackground);
        draw_text(picture_, static_cast<std::uint32_t>(left + 1), static_cast<std::uint32_t>(top + 1), 1, text);
        return true;
    }

    // A text beside a world position; left out where it would not fit.
    void label(float x, float z, std::string_view text) {
        plate(static_cast<std::int64_t>(std::floor(px(x))) + 2, static_cast<std::int64_t>(std::floor(pz(z))) - 5, text);
    }

    void fill(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, std::uint32_t colour) {
        for (std::int64_t j = 0; j < height; ++j)
            for (std::int64_t i = 0; i < width; ++i) plot(left + i, top + j, colour);
    }

private:
    Framebuffer& picture_;
    MapWindow window_;
};

// The offset from a to b the short way round a repeating length.
float wrapped_offset(float a, float b, float length) {
    float d = std::fmod(b - a, length);
    if (d > length / 2) d -= length;
    if (d < -length / 2) d += length;
    return d;
}

// The colour layer under a window of `width` × `height` pixels, the
// terrain repeating in every direction.
Framebuffer colour_layer(const Terrain& terrain, const MapWindow& window, std::uint32_t width, std::uint32_t height) {
    Framebuffer picture(width, height);
    const auto w = static_cast<float>(terrain.width());
    const auto d = static_cast<float>(terrain.height());
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        // The row's middle, so that at one pixel per terrain pixel each row
        // is one row of the layer.
        const float z = wrap_float(window.top - (static_cast<float>(row) + 0.5f) / window.scale, d);
        const auto tz = std::min(terrain.height() - 1, static_cast<std::uint32_t>(z));
        for (std::uint32_t col = 0; col < picture.width; ++col) {
            const float x = wrap_float(window.left + static_cast<float>(col) / window.scale, w);
            const auto tx = std::min(terrain.width() - 1, static_cast<std::uint32_t>(x));
            picture.pixels[std::size_t{row} * picture.width + col] =
                terrain.palette()[terrain.colours()[std::size_t{tz} * terrain.width() + tx]];
        }
    }
    return picture;
}

std::uint32_t map_side(float units, float scale) {
    return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(units * scale)), 1, kMaxMapSide);
}

// The track as the map draws it: each row's position carried on from the
// row before the short way round the terrain, so that a flight across an
// edge runs on without a break; a restart begins a new line.
class TrackWalk {
public:
    TrackWalk(float width, float depth) : width_(width), depth_(depth) {}

    // The position of `row`, and whether a line leads to it from the last.
    std::pair<WorldPoint, bool> next(const FlightRecordRow& row) {
        const bool joined = last_ && !row.restart;
        if (joined) {
            last_->x += wrapped_offset(raw_.x, row.x, width_);
            last_->z += wrapped_offset(raw_.z, row.z, depth_);
        } else {
            last_ = WorldPoint{row.x, row.z};
        }
        raw_ = {row.x, row.z};
        return {*last_, joined};
    }

private:
    float width_, depth_;
    std::optional<WorldPoint> last_;
    WorldPoint raw_;
};

// The area a fitted map shows, grown point by point.
struct Bounds {
    float left = std::numeric_limits<float>::max(), south = std::numeric_limits<float>::max();
    float right = std::numeric_limits<float>::lowest(), north = std::numeric_limits<float>::lowest();
    void add(float x, float z, float radius = 0) {
        left = std::min(left, x - radius);
        right = std::max(right, x + radius);
        south = std::min(south, z - radius);
        north = std::max(north, z + radius);
    }
};

// One decimal, for the legend and the leg times, as debrief writes them.
std::string tenths(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return error == std::errc{} ? std::string(buffer, end) : std::string("?");
}

// The height scale in the bottom-left corner: the lowest height flown, a
// bar of the track's colours, the highest; left out where it does not fit.
void draw_legend(Framebuffer& picture, MapCanvas& canvas, float lowest, float highest) {
    constexpr std::int64_t kBar = 100;
    const std::string low = tenths(lowest), high = tenths(highest);
    const std::string title = "height above the ground";
    const auto numbers = static_cast<std::int64_t>(8 * (low.size() + high.size()));
    const std::int64_t width = std::max<std::int64_t>(numbers + kBar + 12, static_cast<std::int64_t>(8 * title.size()) + 4);
    const std::int64_t height = 26;
    const std::int64_t left = 4;
    const std::int64_t top = static_cast<std::int64_t>(picture.height) - height - 4;
    if (top < 0 || left + width > static_cast<std::int64_t>(picture.width)) return;
    canvas.fill(left, top, width, height, kMapLabelBackground);
    draw_text(picture, static_cast<std::uint32_t>(left + 2), static_cast<std::uint32_t>(top + 2), 1, title);
    const std::int64_t row = top + 14;
    draw_text(picture, static_cast<std::uint32_t>(left + 2), static_cast<std::uint32_t>(row + 1), 1, low);
    const std::int64_t bar = left + 2 + static_cast<std::int64_t>(8 * low.size()) + 4;
    for (std::int64_t i = 0; i < kBar; ++i) {
        const float h = lowest + (highest - lowest) * static_cast<float>(i) / static_cast<float>(kBar - 1);
        canvas.fill(bar + i, row, 1, 10, track_colour(h, lowest, highest));
    }
    draw_text(picture, static_cast<std::uint32_t>(bar + kBar + 4), static_cast<std::uint32_t>(row + 1), 1, high);
}

}  // namespace

std::uint32_t track_colour(float altitude, float lowest, float highest) {
    const float span = highest - lowest;
    const float t = span > 0.0f ? std::clamp((altitude - lowest) / span, 0.0f, 1.0f) : 0.0f;
    return blend(kMapTrackLow, kMapTrackHigh, static_cast<std::uint32_t>(std::lround(t * 256.0f)));
}

TextResult<Framebuffer> draw_map(const std::string& archive_path, const MapRequest& request) {
    const UnfittingRoute unfitting = request.route_path ? UnfittingRoute::Refused : UnfittingRoute::Allowed;
    // The track is read first, a block at a time and keeping no row: a
    // record that cannot be read stops the map at once, and this reading
    // finds the heights flown, where the track goes and where its last
    // attempt begins. It is drawn in a second reading.
    float lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();
    Bounds bounds;
    std::uint64_t rows = 0, last_attempt = 0;
    std::optional<TrainingFlight> loaded;
    if (request.track_path) {
        std::optional<FlightRecordOrigin> origin;
        VH_TRY(visit_flight_record(*request.track_path, [&](const FlightRecordRow& row) { origin = row.origin; }));
        loaded.emplace(VH_TRY(load_training_flight(archive_path, request.route_path, unfitting)));
        // A track flown elsewhere would show its leg times at markers it never flew to.
        VH_TRY_WITH(check_flight_record_origin(origin, {.route = loaded->route_digest, .terrain = loaded->terrain.digest()}),
                    prefixed(*request.track_path));
        // The terrain's size carries the track across its edges.
        TrackWalk walk(static_cast<float>(loaded->terrain.width()), static_cast<float>(loaded->terrain.height()));
        VH_TRY(visit_flight_record(*request.track_path, [&](const FlightRecordRow& row) {
            const WorldPoint p = walk.next(row).first;
            bounds.add(p.x, p.z);
            lowest = std::min(lowest, row.altitude);
            highest = std::max(highest, row.altitude);
            if (row.restart) last_attempt = rows;
            ++rows;
        }));
    } else {
        loaded.emplace(VH_TRY(load_training_flight(archive_path, request.route_path, unfitting)));
    }
    const TrainingFlight& scene = *loaded;
    const Terrain& terrain = scene.terrain;
    const auto w = static_cast<float>(terrain.width());
    const auto d = static_cast<float>(terrain.height());
    const std::vector<WorldPoint>& points = scene.training.positions();

    bool fit = request.extent == MapExtent::Fit || (request.extent == MapExtent::Default && request.track_path);
    bounds.add(scene.flight.x, scene.flight.z);
    for (const WorldPoint& p : points) bounds.add(p.x, p.z, kConfirmationRadius);
    // A margin all round, wider for a larger area.
    const float longer = std::max(bounds.right - bounds.left, bounds.north - bounds.south);
    const float margin = std::max(24.0f, 0.08f * longer);
    const float units_x = bounds.right - bounds.left + 2 * margin;
    const float units_z = bounds.north - bounds.south + 2 * margin;
    // A flight that wandered over more than the whole terrain is shown on
    // the whole terrain, where it wraps.
    if (units_x > w || units_z > d) fit = false;
    MapWindow window{.left = 0, .top = d, .scale = request.scale.value_or(1.0f), .wraps = !fit};
    std::uint32_t width = map_side(w, window.scale), height = map_side(d, window.scale);
    if (fit) {
        window.left = bounds.left - margin;
        window.top = bounds.north + margin;
        window.scale = request.scale.value_or(
            std::clamp(kFittedMapSide / std::max(units_x, units_z), kMinMapScale, kMaxMapScale));
        width = map_side(units_x, window.scale);
        height = map_side(units_z, window.scale);
    }

    Framebuffer picture = colour_layer(terrain, window, width, height);
    MapCanvas canvas(picture, window);

    float x = scene.flight.x, z = scene.flight.z;
    for (const WorldPoint& p : points) {
        canvas.line(x, z, p.x - x, p.z - z, kMapLegColour);
        x = p.x;
        z = p.z;
    }
    std::optional<AttemptSummary> attempt;
    if (request.track_path) {
        TrackWalk walk(w, d);
        AttemptSummariser summariser;
        std::uint64_t at = 0;
        std::optional<WorldPoint> last;
        VH_TRY(visit_flight_record(*request.track_path, [&](const FlightRecordRow& row) {
            // The whole terrain repeats, so each step is drawn from the
            // row's own place; a fitted map carries the track on.
            auto [p, joined] = walk.next(row);
            if (window.wraps) p = {row.x, row.z};
            if (joined && last) {
                const float dx = window.wraps ? wrapped_offset(last->x, row.x, w) : p.x - last->x;
                const float dz = window.wraps ? wrapped_offset(last->z, row.z, d) : p.z - last->z;
                canvas.line(last->x, last->z, dx, dz, track_colour(row.altitude, lowest, highest));
            }
            last = p;
            if (at++ >= last_attempt) summariser.add(row);
        }));
        attempt = summariser.take();
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        canvas.ring(points[i].x, points[i].z, kConfirmationRadius, kMarkerFillColour);
        std::string label = std::to_string(i + 1);
        // The time the leg to this marker took in the last attempt.
        if (attempt && i < attempt->legs.size() && attempt->legs[i].time) {
            label += "  " + tenths(*attempt->legs[i].time) + " s";
        }
        canvas.label(points[i].x + kConfirmationRadius, points[i].z, label);
    }
    canvas.square(scene.flight.x, scene.flight.z, 7, kMapStartColour);
    if (attempt && attempt->touchdown) {
        // Where the last attempt came down, and with a landing objective
        // confirmed, how long its leg took.
        const Touchdown& t = *attempt->touchdown;
        float tx = t.x, tz = t.z;
        if (!window.wraps) {
            // The touchdown's place nearest the fitted window's centre.
            const float cx = window.left + static_cast<float>(width) / window.scale / 2;
            const float cz = window.top - static_cast<float>(height) / window.scale / 2;
            tx = cx + wrapped_offset(cx, tx, w);
            tz = cz + wrapped_offset(cz, tz, d);
        }
        canvas.cross(tx, tz, 5, kMapTouchdownColour);
        const std::size_t landing = points.size();
        if (scene.training.has_landing() && landing < attempt->legs.size() && attempt->legs[landing].time) {
            canvas.label(tx + 6 / window.scale, tz - 18 / window.scale,
                         "landing  " + tenths(*attempt->legs[landing].time) + " s");
        }
    }
    if (request.track_path && rows > 0) draw_legend(picture, canvas, lowest, highest);
    return picture;
}

}  // namespace vh::res
