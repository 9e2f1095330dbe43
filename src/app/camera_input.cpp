/*
 * Applies one frame's keys and right-button pointer to the orbit in the flight context, keys
 * first, while the CameraDrag carries the drag from one call to the next.
 */
#include "app/camera_input.hpp"

namespace vh {

void turn_camera(FlightContext& context, const FrameWindow& window, float dt, CameraDrag& drag) {
    if (!context.chase_view) {
        // Only the flag is reset; last_pointer keeps its old value.
        drag.dragging = false;
        return;
    }
    const OrbitKeys keys{
        .up = window.is_key_down(Key::I),
        .left = window.is_key_down(Key::J),
        .down = window.is_key_down(Key::K),
        .right = window.is_key_down(Key::L),
    };
    update_orbit_keys(context.orbit, keys, dt);
    update_orbit_drag(context.orbit, window.is_right_button_down(), window.pointer(), drag.dragging, drag.last_pointer);
}

}  // namespace vh
