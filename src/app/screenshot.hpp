#pragma once

#include <ctime>
#include <string>

namespace vh {

// The file name of a screenshot taken at `local_time`, with the suffix
// "-<n>" for n >= 2: varnholt3-20261217-031502.png, varnholt3-20261217-031502-2.png.
std::string screenshot_name(const std::tm& local_time, unsigned n);

}  // namespace vh
