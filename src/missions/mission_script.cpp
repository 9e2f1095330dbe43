#include "missions/mission_script.hpp"

#include <string>

namespace vh {

TextResult<TriggerScript> load_mission_script(ResourceArchive& archive, std::string_view name) {
    auto bytes = archive.read_entry(name);
    if (!bytes) return std::unexpected(std::move(bytes.error().message));
    auto script = parse_trigger_data(*bytes);
    if (!script) {
        std::string message(name);
        message += ": ";
        message += script.error();
        return std::unexpected(std::move(message));
    }
    return script;
}

}  // namespace vh
