#pragma once

#include <string>

#include "aircraft/model.hpp"
#include "terrain/result.hpp"

namespace vh {

// Assembles the helicopter from the body VRBH_BOD.3DO and its eleven
// attached parts. Errors read "Aircraft: <message>".
TextResult<AircraftModel> load_aircraft(const std::string& archive_path);

}  // namespace vh
