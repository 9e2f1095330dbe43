#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/player_files.hpp"
#include "core/result.hpp"
#include "flight/flight.hpp"
#include "training/flight_record.hpp"

namespace vh {

// Writes the flight record of --record: one row per simulated step.
// Recording changes nothing the flight shows or prints.
//
// The record must outlive whatever ends the program (the window closed,
// the terminal closed, a kill), so nothing is kept here for long:
// - Nothing is handed to the sink before the first row, so a run that
//   flies nothing leaves no record; the first rows go with the header.
// - Then the rows are handed over at least once a second of flight (and
//   whenever 64 KiB are waiting), so a kill loses at most the last second.
// - A failed hand-over (a full disk) ends the recording; what the sink
//   kept before it stays. The failure is handed out once, to be shown
//   while the flight goes on, and is the result of `finish`.
class FlightRecorder {
public:
    // Rows go to `sink` (the front end's: a file beside the user's others,
    // the browser's storage); each says the flight is flown on `origin`.
    FlightRecorder(std::unique_ptr<RecordSink> sink, const FlightRecordOrigin& origin);

    // One simulated step: `time` in seconds since the flight began, the
    // flight after the step and its training's objectives confirmed so far.
    // The events of the row follow from the rows before it.
    void record(float time, const FlightState& flight, std::uint64_t objective);

    // The training starts again: the next row is marked and its objectives
    // count from 0 again.
    void restart();

    // The failure of a hand-over, "<path>: <reason>", the first time it is
    // asked for after it happened; none otherwise.
    std::optional<std::string> take_failure();

    // Hands over every row recorded so far, at once: a front end that
    // offers the record while the flight goes on (the browser's download)
    // has all of it.
    void flush();

    // Hands over what is left and has the sink keep it for good. The first
    // failure of the run is the error: "Erro ao gravar <path>: <reason>".
    Status finish();

private:

    std::unique_ptr<RecordSink> sink_;
    FlightRecordOrigin origin_;
    bool started_ = false;  // the header and the first rows were handed over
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
