#include "desktop/window_loop.hpp"

#include <algorithm>

#include "app/flight_session.hpp"
#include "desktop/user_files.hpp"

namespace vh {

Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock) {
    return run_window(context, create_window, clock, PlayerSetup{});
}

Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup) {
    DesktopFiles files = DesktopFiles::from_environment();
    return run_window(context, create_window, clock, setup, files);
}

Status run_window(FlightContext& context, const WindowFactory& create_window, Clock& clock, const PlayerSetup& setup,
                  PlayerFiles& files) {
    const std::uint32_t width = context.framebuffer.width;
    const std::uint32_t height = context.framebuffer.height;
    // The window goes away when the loop ends, before the context does.
    std::unique_ptr<FrameWindow> window = VH_TRY_WITH(
        create_window(kWindowTitle, std::min<std::uint32_t>(width, 1280), std::min<std::uint32_t>(height, 720)),
        prefixed("Erro ao abrir a janela"));
    window->set_target_frame_rate(kFramesPerSecond);

    SteadyClock stopwatch;
    FlightSession session(context, *window, setup, &files, stopwatch, clock.now_ns());
    while (session.running()) {
        const Status framed = session.frame(clock.now_ns());
        window->pace();
        VH_TRY(framed);
    }
    return {};
}

}  // namespace vh
