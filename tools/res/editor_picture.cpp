#include "res/editor_picture.hpp"

#include <algorithm>
#include <cstring>

#include "app/editor_session.hpp"
#include "core/file_read.hpp"
#include "training/training_flight.hpp"

namespace vh::res {
namespace {

// A window that keeps the frame it is handed and reports no input.
class PictureWindow final : public FrameWindow {
public:
    bool is_open() const override { return true; }
    bool is_key_down(Key) const override { return false; }
    bool was_key_pressed(Key) const override { return false; }
    bool is_right_button_down() const override { return false; }
    std::optional<PointerPosition> pointer() const override { return std::nullopt; }
    Status update(std::span<const std::uint32_t>, std::uint32_t, std::uint32_t, std::uint32_t) override { return {}; }
};

// The editor's route file, never saved from here.
class UnsavedRoute final : public RouteFile {
public:
    explicit UnsavedRoute(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    Status save(std::string_view) override { return std::unexpected(std::string("not saved from a picture")); }

private:
    std::string name_;
};

class StillClock final : public Clock {
public:
    std::int64_t now_ns() override { return 0; }
};

}  // namespace

TextResult<Framebuffer> draw_editor(const std::string& archive_path, const EditorRequest& request) {
    RouteDraft draft = RouteDraft::blank();
    std::string name = "new.route";
    if (request.route_path) {
        name = *request.route_path;
        const auto bytes = read_small_file(name, kMaxRouteFileSize);
        if (!bytes) {
            if (bytes.error().kind == FileReadError::Kind::NotRegularFile) return std::unexpected(name + ": not a regular file");
            if (bytes.error().kind == FileReadError::Kind::TooLarge)
                return std::unexpected(name + ": larger than 1 MiB, too large for a route file");
            return std::unexpected(name + ": " + std::strerror(bytes.error().os_error));
        }
        draft = VH_TRY_WITH(RouteDraft::parse(*bytes), prefixed(name));
    }
    TrainingFlight loaded = VH_TRY(load_training_flight(archive_path, std::nullopt, UnfittingRoute::Allowed));
    FlightContext context{
        .terrain = std::move(loaded.terrain),
        .route = std::move(loaded.route),
        .aircraft = std::move(loaded.aircraft),
        .flight = loaded.flight,
        .training = std::move(loaded.training),
        .framebuffer = Framebuffer(request.width, request.height),
        .text_scale = std::max<std::uint32_t>(1, request.width / 640),
        .orbit = CameraOrbit{},
        .chase_view = true,
        .demo = false,
        .recorder = nullptr,
        .route_digest = loaded.route_digest,
    };
    PictureWindow window;
    UnsavedRoute file(name);
    StillClock clock;
    EditorSession editor(context, window, PlayerSetup{}, nullptr, file, clock, 0, std::move(draft));
    VH_TRY(editor.frame(16'666'667));
    return std::move(context.framebuffer);
}

}  // namespace vh::res
