#pragma once

#include <cstdint>

namespace vh {

// Colours of the view.
inline constexpr std::uint32_t kSkyTopColour = 0x2B5278;      // row 0, and the whole of a tiny frame
inline constexpr std::uint32_t kSkyHorizonColour = 0xB8B5AA;  // the horizon row and below
inline constexpr std::uint32_t kFogColour = 0xB8B5AA;         // what distant terrain fades to
inline constexpr std::uint32_t kMarkerFillColour = 0xC6FF84;
inline constexpr std::uint32_t kMarkerEdgeColour = 0x142129;

// Below this width or height only a flat fill is drawn.
inline constexpr std::uint32_t kSmallestFrame = 32;

// The chase camera and the projection.
inline constexpr float kChaseDistance = 24.0f;   // eye behind the helicopter
inline constexpr float kEyeLift = 1.25f;         // eye above the helicopter's y
inline constexpr float kGroundClearance = 2.5f;  // least eye height above the terrain under it
inline constexpr float kFocalFactor = 0.93f;     // focal length = 0.93 * H
inline constexpr float kChaseHorizonFactor = 0.52f;
inline constexpr float kCockpitHorizonFactor = 0.43f;

// The column march: first distance, growth of the step, far limit, fog.
inline constexpr float kFirstSampleDistance = 1.0f;
inline constexpr float kStepGrowth = 0.024f;
inline constexpr float kStepBase = 0.8f;
inline constexpr float kFarLimit = 720.0f;
inline constexpr float kFogStart = 80.0f;
inline constexpr float kFogSpan = 640.0f;

// The objective marker.
inline constexpr float kMarkerLift = 6.0f;  // centre above the terrain at the marker
inline constexpr std::int64_t kMarkerSmallest = 5;
inline constexpr std::int64_t kMarkerLargest = 22;
inline constexpr std::int64_t kMarkerBand = 2;  // ring half-width

}  // namespace vh
