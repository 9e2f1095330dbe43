#pragma once

#include <string_view>

namespace vh::fuzz {

// The helicopter's twelve entries, body first, and texture names for them:
// the names the aircraft target gives its fuzzed entries.
inline constexpr std::string_view kAircraftNames[] = {
    "VRBH_BOD.3DO", "VRAH_BL1.3DO", "VRAH_RTR.3DO", "VRBH_LDR.3DO", "VRBH_LDL.3DO", "VRBH_LDK.3DO",
    "VRBH_MDR.3DO", "VRBH_MDL.3DO", "VRBH_LDJ.3DO", "VRAH_GUN.3DO", "VRBH_BOX.3DO", "VRAH_NOS.3DO",
    "HULL.PCX",     "GLASS.PCX",    "ROTOR.PCX",
};

}  // namespace vh::fuzz
