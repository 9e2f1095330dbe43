#pragma once

#include <string_view>

#include "core/result.hpp"
#include "formats/archive.hpp"
#include "training/trigger.hpp"

namespace vh {

// Reads the mission entry `name` and parses its trigger data. A read
// failure keeps the archive's message; a parse failure is prefixed with
// `name` and ": ".
TextResult<TriggerScript> load_mission_script(ResourceArchive& archive, std::string_view name);

}  // namespace vh
