#pragma once

#include <string>

#include "core/result.hpp"
#include "formats/aircraft_model.hpp"

namespace vh {

// Assembles the helicopter from the body VRBH_BOD.3DO and its eleven
// attached parts. Errors read "Aircraft: <message>".
TextResult<AircraftModel> load_aircraft(const std::string& archive_path);

}  // namespace vh
