// The browser's module draws exactly the native frames: the benchmarks'
// poses over a flight archive, drawn here and by the WebAssembly build
// (its SIMD128 lanes) under Node.js, have the same digests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "formats/archive_writer.hpp"
#include "pose_digests.hpp"
#include "support/flight_archive.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vh::test {
namespace {

TEST(WasmFrames, TheBrowserModuleDrawsTheNativeFrames) {
    if (std::string_view(VH_WASM_TESTS).empty()) GTEST_SKIP() << VH_WASM_SKIPPED;
    TempDir dir;
    ArchiveWriter writer;
    FlightArchive{}.add_to(writer);
    ASSERT_TRUE(writer.write_file(dir.file("RESOURCE.RES")));
    const auto native = pose_digests(dir.file("RESOURCE.RES"));
    ASSERT_TRUE(native) << native.error();
    std::string expected;
    for (const std::string& line : *native) expected += line + "\n";

    const ProcessResult web =
        run_process(VH_NODE, {"--no-warnings", VH_WASI_RUNNER, "--dir", dir.path().string() + "=/data",
                              std::string(VH_WASM_TESTS) + "/frame_digests.wasm", "/data/RESOURCE.RES"},
                    dir.path().string());
    ASSERT_EQ(web.status, 0) << web.err;
    EXPECT_EQ(web.out, expected);
}

}  // namespace
}  // namespace vh::test
