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

// The same for a mission of the archive's listing, read where the listing
// found it instead of looked up again by name.
TextResult<TriggerScript> load_mission_script(ResourceArchive& archive, const MissionEntry& mission);

}  // namespace vh
