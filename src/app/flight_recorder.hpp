#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/safe_write.hpp"
#include "flight/flight.hpp"

namespace vh {

// Writes the flight record of --record: one row per simulated step. The
// rows go to a temporary file beside the target, at least once a second of
// flight, and the file takes its name when the run ends, so a crash or a
// kill never leaves half a record under that name. Recording changes
// nothing the flight shows or prints.
class FlightRecorder {
public:
    // Creates the temporary file, so that a path that cannot be written is
    // an error at start-up: "Erro ao gravar <path>: <reason>". An existing
    // file is replaced, never one of `inputs` (the archive, the route).
    static TextResult<FlightRecorder> open(const std::string& path, const std::vector<std::string>& inputs);

    // One simulated step: `time` in seconds since the flight began, the
    // flight after the step and its training's objectives confirmed so far.
    // The events of the row follow from the rows before it.
    void record(float time, const FlightState& flight, std::uint64_t objective);

    // The training starts again: the next row is marked and its objectives
    // count from 0 again.
    void restart();

    // Writes what is left and puts the file in place. The first failure of
    // any write of the run is the error.
    Status finish();

private:
    FlightRecorder(SafeFile file, std::string path);
    void flush();

    SafeFile file_;
    std::string path_;
    std::string pending_;
    float flushed_at_ = 0;
    std::uint64_t objective_ = 0;
    bool completed_ = false;
    bool restarted_ = false;
    bool recorded_ = false;  // a row since the start or the last restart
    std::optional<std::string> error_;
};

}  // namespace vh
