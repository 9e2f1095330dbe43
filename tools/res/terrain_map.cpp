#include "res/terrain_map.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <string_view>

#include "flight/flight.hpp"
#include "render/colour.hpp"
#include "render/text.hpp"
#include "render/view_constants.hpp"
#include "training/flight_record.hpp"
#include "training/training.hpp"
#include "training/training_flight.hpp"

namespace vh::res {
namespace {

// Drawing on a picture that repeats like the terrain: every point wraps.
class MapCanvas {
public:
    MapCanvas(Framebuffer& picture, float scale) : picture_(picture), scale_(scale) {}

    void plot(std::int64_t x, std::int64_t z, std::uint32_t colour) {
        const auto w = static_cast<std::int64_t>(picture_.width);
        const auto h = static_cast<std::int64_t>(picture_.height);
        const auto col = static_cast<std::size_t>(((x % w) + w) % w);
        const auto row = static_cast<std::size_t>(((z % h) + h) % h);
        picture_.pixels[row * picture_.width + col] = colour;
    }

    // A line two pixels wide between world positions, the second given as
    // an offset from the first.
    void line(float x, float z, float dx, float dz, std::uint32_t colour) {
        const float x0 = x * scale_, z0 = z * scale_;
        const float ex = dx * scale_, ez = dz * scale_;
        const auto steps = static_cast<std::int64_t>(std::ceil(std::max(std::fabs(ex), std::fabs(ez)))) + 1;
        for (std::int64_t i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const auto px = static_cast<std::int64_t>(std::floor(x0 + ex * t));
            const auto pz = static_cast<std::int64_t>(std::floor(z0 + ez * t));
            plot(px, pz, colour);
            plot(px + 1, pz, colour);
            plot(px, pz + 1, colour);
        }
    }

    // A ring two pixels wide of `radius` world units.
    void ring(float x, float z, float radius, std::uint32_t colour) {
        const float r = radius * scale_;
        const auto steps = static_cast<std::int64_t>(std::ceil(16.0f * r)) + 8;
        for (std::int64_t i = 0; i < steps; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(steps);
            for (const float rr : {r, r - 1.0f}) {
                plot(static_cast<std::int64_t>(std::floor(x * scale_ + rr * std::sin(a))),
                     static_cast<std::int64_t>(std::floor(z * scale_ + rr * std::cos(a))), colour);
            }
        }
    }

    // A filled square of `side` pixels centred on a world position.
    void square(float x, float z, std::int64_t side, std::uint32_t colour) {
        const auto cx = static_cast<std::int64_t>(std::floor(x * scale_));
        const auto cz = static_cast<std::int64_t>(std::floor(z * scale_));
        for (std::int64_t j = -side / 2; j < side - side / 2; ++j)
            for (std::int64_t i = -side / 2; i < side - side / 2; ++i) plot(cx + i, cz + j, colour);
    }

    // A number on a dark plate, beside a world position; left out where it
    // would not fit inside the picture.
    void label(float x, float z, std::string_view text) {
        const auto left = static_cast<std::int64_t>(std::floor(x * scale_)) + 2;
        const auto top = static_cast<std::int64_t>(std::floor(z * scale_)) - 5;
        const auto width = static_cast<std::int64_t>(8 * text.size()) + 2;
        if (left < 0 || top < 0 || left + width > static_cast<std::int64_t>(picture_.width) ||
            top + 10 > static_cast<std::int64_t>(picture_.height))
            return;
        for (std::int64_t j = 0; j < 10; ++j)
            for (std::int64_t i = 0; i < width; ++i) plot(left + i, top + j, kMapLabelBackground);
        draw_text(picture_, static_cast<std::uint32_t>(left + 1), static_cast<std::uint32_t>(top + 1), 1, text);
    }

private:
    Framebuffer& picture_;
    float scale_;
};

// The offset from a to b the short way round a repeating length.
float wrapped_offset(float a, float b, float length) {
    float d = std::fmod(b - a, length);
    if (d > length / 2) d -= length;
    if (d < -length / 2) d += length;
    return d;
}

Framebuffer colour_layer(const Terrain& terrain, float scale) {
    const auto side = [&](std::uint32_t n) {
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::lround(static_cast<float>(n) * scale)), 1,
                                         kMaxMapSide);
    };
    Framebuffer picture(side(terrain.width()), side(terrain.height()));
    for (std::uint32_t row = 0; row < picture.height; ++row) {
        const auto z = std::min(terrain.height() - 1,
                                static_cast<std::uint32_t>(static_cast<float>(row) / scale));
        for (std::uint32_t col = 0; col < picture.width; ++col) {
            const auto x = std::min(terrain.width() - 1, static_cast<std::uint32_t>(static_cast<float>(col) / scale));
            picture.pixels[std::size_t{row} * picture.width + col] =
                terrain.palette()[terrain.colours()[std::size_t{z} * terrain.width() + x]];
        }
    }
    return picture;
}

}  // namespace

std::uint32_t track_colour(float altitude) {
    const float t = std::clamp(altitude / kMaxAltitude, 0.0f, 1.0f);
    return blend(kMapTrackLow, kMapTrackHigh, static_cast<std::uint32_t>(std::lround(t * 256.0f)));
}

TextResult<Framebuffer> draw_map(const std::string& archive_path, const MapRequest& request) {
    // The track is checked first: a record that cannot be read stops the
    // map at once. It is drawn in a second reading, row by row, so memory
    // stays the same however long it is.
    if (request.track_path) VH_TRY(visit_flight_record(*request.track_path, [](const FlightRecordRow&) {}));
    const UnfittingRoute unfitting = request.route_path ? UnfittingRoute::Refused : UnfittingRoute::Allowed;
    const TrainingFlight scene = VH_TRY(load_training_flight(archive_path, request.route_path, unfitting));
    const Terrain& terrain = scene.terrain;
    const auto w = static_cast<float>(terrain.width());
    const auto d = static_cast<float>(terrain.height());

    Framebuffer picture = colour_layer(terrain, request.scale);
    MapCanvas canvas(picture, request.scale);

    const std::vector<WorldPoint>& points = scene.training.positions();
    float x = scene.flight.x, z = scene.flight.z;
    for (const WorldPoint& p : points) {
        canvas.line(x, z, p.x - x, p.z - z, kMapLegColour);
        x = p.x;
        z = p.z;
    }
    if (request.track_path) {
        // A restart begins a new line where the attempt starts again.
        std::optional<std::pair<float, float>> last;
        VH_TRY(visit_flight_record(*request.track_path, [&](const FlightRecordRow& row) {
            if (last && !row.restart) {
                const auto [lx, lz] = *last;
                canvas.line(lx, lz, wrapped_offset(lx, row.x, w), wrapped_offset(lz, row.z, d),
                            track_colour(row.altitude));
            }
            last.emplace(row.x, row.z);
        }));
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        canvas.ring(points[i].x, points[i].z, kConfirmationRadius, kMarkerFillColour);
        canvas.label(points[i].x + kConfirmationRadius, points[i].z, std::to_string(i + 1));
    }
    canvas.square(scene.flight.x, scene.flight.z, 7, kMapStartColour);
    return picture;
}

}  // namespace vh::res
