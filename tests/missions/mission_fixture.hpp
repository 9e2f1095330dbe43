#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/archive_writer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace vh::test {

// Runs the program in a folder whose RESOURCE.RES is the archive given.
class MissionToolTest : public ::testing::Test {
protected:
    void write_archive(const ArchiveWriter& writer) { write_archive(writer.bytes()); }
    void write_archive(const std::vector<std::uint8_t>& bytes) { dir.write("RESOURCE.RES", bytes); }

    ProcessResult run(const std::vector<std::string>& args) {
        return run_process(program_path(), args, dir.path().string());
    }

    // The run succeeds and prints exactly `out`.
    void expect_output(const std::vector<std::string>& args, const std::string& out) {
        const ProcessResult r = run(args);
        EXPECT_EQ(r.status, 0) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, out) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, "") << ::testing::PrintToString(args);
    }

    // The run fails with exactly `error` and prints nothing else.
    void expect_failure(const std::vector<std::string>& args, const std::string& error) {
        const ProcessResult r = run(args);
        EXPECT_EQ(r.status, 1) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, error + "\n") << ::testing::PrintToString(args);
    }

    TempDir dir;
};

// A trigger-data block holding `rules`; the first rule line is line 3.
inline std::string mission(const std::string& rules) {
    return "; mission file\n; Trigger data begins\n" + rules + "<\n; Trigger data ends\n";
}

}  // namespace vh::test
