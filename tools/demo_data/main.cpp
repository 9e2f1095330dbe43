// Writes the free demo data set: a complete RESOURCE.RES made entirely by
// this program, so the flight can run without any other data.
//
//   varnholt3-demo-data <output path>

#include <cstdio>
#include <string>

#include "core/out_of_memory.hpp"
#include "core/safe_text.hpp"
#include "core/safe_write.hpp"
#include "demo_data/demo_archive.hpp"

namespace {

// The file is created first, so that a path that cannot be written fails
// at once rather than after the whole archive has been built.
vh::Status write_demo_archive(const std::string& path) {
    // The build rewrites its archive whenever the builder changes, so an
    // existing file is replaced; it is written under a temporary name and
    // renamed over the old one, so an interrupted run never leaves a
    // half-written archive that looks up to date. A symbolic link at the
    // path is refused, as by every writer of the programs.
    const vh::WritePolicy policy{.replace = true, .inputs = {}, .replace_hint = {}};
    vh::SafeFile file = VH_TRY(vh::SafeFile::create(path, policy));
    VH_TRY(file.write(vh::demo::build_demo_archive()));
    return file.commit();
}

int run(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: varnholt3-demo-data <output path>\n", stderr);
        return 1;
    }
    if (const vh::Status written = write_demo_archive(argv[1]); !written) {
        std::fprintf(stderr, "%s\n", vh::escape_text(written.error()).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return vh::run_guarding_memory("out of memory", [&] { return run(argc, argv); });
}
