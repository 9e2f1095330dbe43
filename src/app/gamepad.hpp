#pragma once

#include <array>

#include "app/window.hpp"

namespace vh {

// A game controller's sticks and triggers, scaled to [-1, 1] (sticks, up
// and left negative) and [0, 1] (triggers), and the buttons the flight uses.
struct GamepadReading {
    float left_x = 0, left_y = 0;
    float right_x = 0, right_y = 0;
    float left_trigger = 0, right_trigger = 0;
    bool a = false, y = false, back = false, start = false;
};

// Below this the sticks and triggers are at rest: worn sticks do not
// quite return to the middle.
inline constexpr float kGamepadDeadZone = 0.25f;

// Holds down the keys the gamepad stands for: left stick turn and
// forward/brake, right trigger climb, left trigger descend, right stick the
// camera orbit, A Enter, Y V, Back R, Start P. Analogue values beyond the
// dead zone act as the held key.
void hold_gamepad_keys(const GamepadReading& pad, std::array<bool, kKeyCount>& down);

}  // namespace vh
