/*
 * Turns pad readings into held keys; the comparisons are strict, so a stick at exactly 0.25 still
 * holds nothing.
 */
#include "app/gamepad.hpp"

namespace vh {

void hold_gamepad_keys(const GamepadReading& pad, std::array<bool, kKeyCount>& down) {
    // Can set a key but not release it: one already down stays down when the pad is at rest.
    auto hold = [&](Key key, bool on) { down[static_cast<std::size_t>(key)] = down[static_cast<std::size_t>(key)] || on; };
    const float dz = kGamepadDeadZone;
    hold(Key::A, pad.left_x < -dz);
    hold(Key::D, pad.left_x > dz);
    hold(Key::W, pad.left_y < -dz);
    hold(Key::S, pad.left_y > dz);
    hold(Key::Space, pad.right_trigger > dz);
    hold(Key::LeftShift, pad.left_trigger > dz);
    hold(Key::J, pad.right_x < -dz);
    hold(Key::L, pad.right_x > dz);
    hold(Key::I, pad.right_y < -dz);
    hold(Key::K, pad.right_y > dz);
    hold(Key::Enter, pad.a);
    hold(Key::V, pad.y);
    hold(Key::R, pad.back);
    hold(Key::P, pad.start);
}

}  // namespace vh
