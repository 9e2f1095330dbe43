#pragma once

#include <optional>

#include "app/flight_context.hpp"
#include "app/window.hpp"

namespace vh {

// A right-button drag of the chase camera: whether the button was held with
// the pointer in the window on the last frame, and where the pointer was.
struct CameraDrag {
    bool dragging = false;
    std::optional<PointerPosition> last_pointer;
};

// Turns the chase camera as a flight does: the orbit keys I, J, K, L held
// for `dt` seconds, then a right-button drag. In the cockpit view the orbit
// stays as it is and a drag is forgotten, so that one that goes on into the
// chase view does not jump.
void turn_camera(FlightContext& context, const FrameWindow& window, float dt, CameraDrag& drag);

}  // namespace vh
