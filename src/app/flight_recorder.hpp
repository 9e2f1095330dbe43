#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/safe_write.hpp"
#include "flight/flight.hpp"

namespace vh {

// Writes the flight record of --record: one row per simulated step.
// Recording changes nothing the flight shows or prints.
//
// The record must outlive whatever ends the program (the window closed,
// the terminal closed, a kill), so it lives under its own name from its
// first row on:
// - At start-up nothing is created; the path is only checked, so that a
//   path that cannot be written stops the program before the window opens.
// - The first row makes the file: the header and the row go to a temporary
//   file beside the target, which is put on the disk and renamed into place
//   at once (over an existing file only with --force). A run that flies
//   nothing therefore creates and replaces nothing.
// - Then the rows are appended at least once a second of flight. Once
//   written they are the system's, so a kill loses at most the last second;
//   at the end the file is put on the disk.
// - A failed write (a full disk) is cut back to whole rows and ends the
//   recording; the rows before it stay under the name. The failure is
//   handed out once, to be shown while the flight goes on, and is the
//   result of `finish`.
class FlightRecorder {
public:
    // Checks that a record can be written at `path`: "Erro ao gravar
    // <path>: <reason>" when not. A symbolic link, a folder, a device, a
    // pipe, a socket or "-" is refused; so is an existing file unless
    // `replace` (--force), and always one of `inputs` (the archive, the route).
    static TextResult<FlightRecorder> open(const std::string& path, const std::vector<std::string>& inputs,
                                           bool replace = false);

    // One simulated step: `time` in seconds since the flight began, the
    // flight after the step and its training's objectives confirmed so far.
    // The events of the row follow from the rows before it.
    void record(float time, const FlightState& flight, std::uint64_t objective);

    // The training starts again: the next row is marked and its objectives
    // count from 0 again.
    void restart();

    // The failure of a write, "<path>: <reason>", the first time it is
    // asked for after it happened; none otherwise.
    std::optional<std::string> take_failure();

    // Writes what is left and puts it on the disk. The first failure of any
    // write of the run is the error.
    Status finish();

private:
    FlightRecorder(std::string path, WritePolicy policy);
    void flush();

    std::string path_;
    WritePolicy policy_;
    std::optional<SafeFile> file_;  // from the first row on
    std::string pending_;
    float flushed_at_ = 0;
    std::uint64_t objective_ = 0;
    bool completed_ = false;
    bool restarted_ = false;
    bool recorded_ = false;  // a row since the start or the last restart
    std::optional<std::string> error_;
    bool error_taken_ = false;
};

}  // namespace vh
