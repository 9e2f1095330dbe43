/*
 * Opens a window for a flight, a replay or the route editor and runs the matching session in it
 * until that session stops or a frame fails. The shorter run_window overloads fill in an empty
 * setup and the environment's folders, then call the full one. Each full function opens the
 * window, builds its session on it and hands both to the shared frame loop.
 */
#include "desktop/window_loop.hpp"

#include <algorithm>

#include "app/flight_session.hpp"
#include "app/editor_session.hpp"
#include "app/replay_session.hpp"
#include "desktop/user_files.hpp"

namespace vh {

Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock) {
    return run_window(context, create_window, clock, PlayerSetup{});
}

Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup) {
    // Lives in this frame because the session gets only a pointer to it. Made without best runs,
    // so it keeps screenshots alone.
    DesktopFiles files = DesktopFiles::from_environment();
    return run_window(context, create_window, clock, setup, files);
}

namespace {

// The window for the context's framebuffer: 1280 × 720 at most, the
// picture scaled into it.
TextResult<std::unique_ptr<FrameWindow>> open_window(const FlightContext& context, const WindowFactory& create_window) {
    const std::uint32_t width = context.framebuffer.width;
    const std::uint32_t height = context.framebuffer.height;
    // Each side is capped by itself: 1920 × 1080 opens as 1280 × 720, but 1600 × 600 as 1280 ×
    // 600.
    std::unique_ptr<FrameWindow> window = VH_TRY_WITH(
        create_window(kWindowTitle, std::min<std::uint32_t>(width, 1280), std::min<std::uint32_t>(height, 720)),
        prefixed("Erro ao abrir a janela"));
    window->set_target_frame_rate(kFramesPerSecond);
    return window;
}

// A session's frames, paced to sixty a second, while it runs.
template <class Session>
Status run_frames(FrameWindow& window, Clock& clock, Session& session) {
    while (session.running()) {
        // The result is held until the window has paced, so a failing frame is paced too before
        // its error ends the loop.
        const Status framed = session.frame(clock.now_ns());
        window.pace();
        VH_TRY(framed);
    }
    return {};
}

}  // namespace

Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup,
                  PlayerFiles& files) {
    // The window goes away when the loop ends, before the context does.
    std::unique_ptr<FrameWindow> window = VH_TRY(open_window(context, create_window));
    SteadyClock stopwatch;
    // Declared last and so destroyed first, while the window and stopwatch it was given still
    // exist. Its start time comes from the same clock that run_frames reads.
    FlightSession session(context, *window, setup, &files, stopwatch, clock.now_ns());
    return run_frames(*window, clock, session);
}

Status run_replay_window(FlightContext& context, FlightReplay replay, const WindowFactory& create_window, Clock& clock,
                         const PlayerSetup& setup, PlayerFiles& files) {
    std::unique_ptr<FrameWindow> window = VH_TRY(open_window(context, create_window));
    SteadyClock stopwatch;
    ReplaySession session(context, *window, setup, &files, stopwatch, clock.now_ns(), std::move(replay));
    return run_frames(*window, clock, session);
}

Status run_editor_window(FlightContext& context, RouteDraft draft, RouteFile& route_file,
                         const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup, PlayerFiles& files) {
    std::unique_ptr<FrameWindow> window = VH_TRY(open_window(context, create_window));
    SteadyClock stopwatch;
    // The draft is moved into the session, while `route_file` stays the caller's and must outlive
    // this call.
    EditorSession session(context, *window, setup, &files, route_file, stopwatch, clock.now_ns(), std::move(draft));
    return run_frames(*window, clock, session);
}

}  // namespace vh
