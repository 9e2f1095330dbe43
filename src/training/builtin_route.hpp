#pragma once

#include <string_view>

namespace vh {

// The route flown when no route file is given, and its label: three markers
// straight ahead of the start and a landing beside the last.
extern const std::string_view kBuiltInRoute;
inline constexpr const char* kBuiltInRouteLabel = "straight.route";

}  // namespace vh
