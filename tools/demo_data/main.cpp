// Writes the free demo data set: a complete RESOURCE.RES made entirely by
// this program, so the flight can run without any other data.
//
//   varnholt3-demo-data <output path>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/out_of_memory.hpp"
#include "demo_data/demo_archive.hpp"
#include "formats/archive_writer.hpp"

namespace {

int write_demo_archive(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: varnholt3-demo-data <output path>\n", stderr);
        return 1;
    }
    const std::string path = argv[1];
    // Written beside the target and renamed over it, so an interrupted run
    // never leaves a half-written archive that looks up to date.
    const std::string partial = path + ".partial";
    if (auto written = vh::write_bytes_file(partial, vh::demo::build_demo_archive()); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return vh::run_guarding_memory("out of memory", [&] { return write_demo_archive(argc, argv); });
}
