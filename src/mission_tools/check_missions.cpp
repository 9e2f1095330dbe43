/*
 * Answers a mission check with a fixed error, leaving both arguments unread.
 */
#include "mission_tools/check_missions.hpp"

namespace vh {

Status check_missions(const std::string&, std::ostream&) {
    return std::unexpected("the mission check is not available yet");
}

}  // namespace vh
