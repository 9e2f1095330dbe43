#include "app/flight_recorder.hpp"

#include <utility>

#include "training/flight_record.hpp"

namespace vh {
namespace {

constexpr float kFlushInterval = 1.0f;      // seconds of flight
constexpr std::size_t kFlushSize = 1 << 16;  // bytes, for flights faster than the clock

std::string record_error(const std::string& error) { return "Erro ao gravar " + error; }

}  // namespace

TextResult<FlightRecorder> FlightRecorder::open(const std::string& path, const std::vector<std::string>& inputs) {
    WritePolicy policy{.replace = true, .inputs = {}, .replace_hint = {}};
    for (const std::string& input : inputs) {
        if (auto identity = identity_of(input)) policy.inputs.push_back(*identity);
    }
    SafeFile file = VH_TRY_WITH(SafeFile::create(path, policy), record_error);
    FlightRecorder recorder(std::move(file), path);
    recorder.pending_ += kFlightRecordHeader;
    recorder.pending_ += '\n';
    return recorder;
}

FlightRecorder::FlightRecorder(SafeFile file, std::string path) : file_(std::move(file)), path_(std::move(path)) {
    // Room for a second of rows at 60 steps, so that rows are appended
    // without allocating.
    pending_.reserve(kFlushSize + 4096);
}

void FlightRecorder::record(float time, const FlightState& flight, std::uint64_t objective) {
    const FlightRecordEvents events{
        .restart = std::exchange(restarted_, false),
        .confirmed_from = objective_,
        .confirmed_to = objective > objective_ ? objective : objective_,
        .completed = flight.completed && !completed_,
    };
    objective_ = events.confirmed_to;
    recorded_ = true;
    completed_ = completed_ || flight.completed;
    append_flight_record_row(pending_, time, flight, objective, events);
    if (time - flushed_at_ >= kFlushInterval || time < flushed_at_ || pending_.size() >= kFlushSize) {
        flush();
        flushed_at_ = time;
    }
}

void FlightRecorder::restart() {
    // A restart before the first row of the flight changes nothing.
    restarted_ = recorded_;
    recorded_ = false;
    objective_ = 0;
    completed_ = false;
    flushed_at_ = 0;
}

void FlightRecorder::flush() {
    if (!error_) {
        if (auto written = file_.write(pending_); !written) error_ = record_error(written.error());
    }
    pending_.clear();
}

Status FlightRecorder::finish() {
    flush();
    if (error_) return std::unexpected(*error_);
    VH_TRY_WITH(file_.commit(), record_error);
    return {};
}

}  // namespace vh
