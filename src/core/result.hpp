#pragma once

#include <expected>
#include <string>

namespace vh {

// Above the data layer failures are plain message texts.
template <class T>
using TextResult = std::expected<T, std::string>;

// Success, or an error text.
using Status = std::expected<void, std::string>;

}  // namespace vh
