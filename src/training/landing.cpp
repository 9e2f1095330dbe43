/*
 * Turns a touchdown's descent rate and distance into a grade, and a grade into its word on screen
 * or in the data tools.
 */
#include "training/landing.hpp"

namespace vh {

LandingGrade grade_landing(float descent_rate, float distance) {
    // Both limits must hold, edges included: 8 units per second at 5 units away misses smooth and
    // is firm.
    if (descent_rate <= kSmoothDescent && distance <= kSmoothDistance) return LandingGrade::Smooth;
    if (descent_rate <= kFirmDescent && distance <= kFirmDistance) return LandingGrade::Firm;
    return LandingGrade::Hard;
}

std::string_view landing_word(LandingGrade grade) {
    switch (grade) {
    case LandingGrade::Smooth: return "SUAVE";
    case LandingGrade::Firm: return "FIRME";
    case LandingGrade::Hard: break;
    }
    return "DURA";
}

std::string_view landing_word_english(LandingGrade grade) {
    switch (grade) {
    case LandingGrade::Smooth: return "smooth";
    case LandingGrade::Firm: return "firm";
    case LandingGrade::Hard: break;
    }
    return "hard";
}

}  // namespace vh
