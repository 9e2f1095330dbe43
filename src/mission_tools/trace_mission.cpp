/*
 * Answers a mission trace with a fixed error; its arguments go unused and nothing is printed.
 */
#include "mission_tools/trace_mission.hpp"

namespace vh {

Status trace_mission(const std::string&, const std::string&, std::span<const std::string>, std::ostream&) {
    return std::unexpected("the mission trace is not available yet");
}

}  // namespace vh
