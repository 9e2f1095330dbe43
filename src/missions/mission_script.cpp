/*
 * Turns a mission entry into a trigger script in two steps, reading then parsing, and returns
 * early if either fails. The overloads differ only in how they find the bytes.
 */
#include "missions/mission_script.hpp"

#include <string>

namespace vh {

TextResult<TriggerScript> load_mission_script(ResourceArchive& archive, std::string_view name) {
    const std::vector<std::uint8_t> bytes = VH_TRY_WITH(archive.read_entry(name), error_text);
    return VH_TRY_WITH(parse_trigger_data(bytes), prefixed(std::string(name)));
}

TextResult<TriggerScript> load_mission_script(ResourceArchive& archive, const MissionEntry& mission) {
    const std::vector<std::uint8_t> bytes = VH_TRY_WITH(archive.read_data(mission), error_text);
    return VH_TRY_WITH(parse_trigger_data(bytes), prefixed(mission.name));
}

}  // namespace vh
