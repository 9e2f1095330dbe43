// The browser module's side of the pixel check: the digests of the
// benchmarks' poses over the archive named on the command line, one line
// each (see pose_digests.hpp). The native test runs it under Node.js and
// compares the lines with its own.

#include <cstdio>

#include "pose_digests.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: frame_digests ARCHIVE\n", stderr);
        return 2;
    }
    const auto lines = vh::test::pose_digests(argv[1]);
    if (!lines) {
        std::fprintf(stderr, "%s\n", lines.error().c_str());
        return 1;
    }
    for (const std::string& line : *lines) std::printf("%s\n", line.c_str());
    return 0;
}
