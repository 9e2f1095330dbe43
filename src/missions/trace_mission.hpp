#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "core/result.hpp"

namespace vh {

// Runs one mission's rules for two ticks against the conditions given as
// true, printing every action that fires to `out`.
Status trace_mission(const std::string& archive_path, const std::string& mission_name,
                     std::span<const std::string> condition_texts, std::ostream& out);

}  // namespace vh
