#pragma once

#include <string_view>

namespace vh {

// How a landing went, in three words: the rate at which the helicopter came
// down onto the ground and how far from the last marker it stopped. The
// training asks only for a stop within 12 units; the grade tells a careful
// landing from one that merely counts.
enum class LandingGrade { Smooth, Firm, Hard };

// The seconds before the touchdown over which its descent is measured: the
// height above the ground lost in them, per second, is the touchdown's
// vertical speed. The flight model descends at one fixed rate while the key
// is held, so a pilot who eases the helicopter down in short presses lands
// more slowly than one who holds the key to the ground.
inline constexpr float kTouchdownWindow = 0.5f;

// Up to these, a landing is smooth; up to the firm ones, firm; else hard.
inline constexpr float kSmoothDescent = 8.0f;   // units per second
inline constexpr float kSmoothDistance = 4.0f;  // units from the last marker
inline constexpr float kFirmDescent = 16.0f;
inline constexpr float kFirmDistance = 8.0f;

// The grade of a landing that came down at `descent_rate` units per second
// and stopped `distance` units from the last marker.
LandingGrade grade_landing(float descent_rate, float distance);

// The grade's word on screen ("SUAVE", "FIRME", "DURA") and in the data
// tools ("smooth", "firm", "hard").
std::string_view landing_word(LandingGrade grade);
std::string_view landing_word_english(LandingGrade grade);

}  // namespace vh
