// Draws the program's icon from an archive's helicopter: a square PNG with
// a see-through background, for the desktop's menus.
//
//   varnholt3-icon <archive> <size> <output.png>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "formats/png_writer.hpp"
#include "icon/icon_picture.hpp"
#include "world/helicopter.hpp"

namespace {

// Desktops ask for icons from 16 to 512 pixels; anything in reason is drawn.
constexpr std::uint32_t kLargestSize = 4096;

int fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: varnholt3-icon <archive> <size> <output.png>");
    const std::string archive = argv[1];
    const std::string size_text = argv[2];
    const std::string output = argv[3];

    std::uint32_t size = 0;
    const char* end = size_text.data() + size_text.size();
    const auto [stop, error] = std::from_chars(size_text.data(), end, size);
    if (error != std::errc{} || stop != end || size == 0 || size > kLargestSize) {
        return fail("invalid icon size: " + size_text + " (expected 1 to " + std::to_string(kLargestSize) + ")");
    }

    const auto model = vh::load_aircraft(archive);
    if (!model) return fail(archive + ": " + model.error());
    if (auto written = vh::write_png(output, vh::icon::draw_icon(*model, size)); !written) return fail(written.error());
    return 0;
}
