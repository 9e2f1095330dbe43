#include "main/launch.hpp"

#include "terrain/archive.hpp"

namespace vh {

Status launch(const LaunchOptions&, std::ostream&) {
    // The flight itself does not exist yet; the archive is checked so that a
    // missing RESOURCE.RES is reported as the flight will report it.
    auto archive = ResourceArchive::open(kArchivePath);
    if (!archive) return std::unexpected(std::string(kArchivePath) + ": " + archive.error().message);
    return std::unexpected("the flight is not available yet");
}

}  // namespace vh
