#include "app/flight_recorder.hpp"

#include <utility>

#include "training/flight_record.hpp"

namespace vh {
namespace {

constexpr float kFlushInterval = 1.0f;      // seconds of flight
constexpr std::size_t kFlushSize = 1 << 16;  // bytes, for flights faster than the clock

std::string record_error(const std::string& error) { return "Erro ao gravar " + error; }

}  // namespace

FlightRecorder::FlightRecorder(std::unique_ptr<RecordSink> sink, const FlightRecordOrigin& origin)
    : sink_(std::move(sink)), origin_(origin) {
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
    append_flight_record_row(pending_, time, flight, objective, events, origin_);
    // The first row is handed over at once: the record has its name from then on.
    if (!started_ || time - flushed_at_ >= kFlushInterval || time < flushed_at_ || pending_.size() >= kFlushSize) {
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
    // Nothing is handed over before the first row, so a run that flies
    // nothing leaves no record.
    if (!error_ && !pending_.empty()) {
        Status written;
        if (started_) {
            written = sink_->append(pending_);
        } else {
            // The header goes with the first rows.
            std::string first(kFlightRecordHeader);
            first += '\n';
            first += pending_;
            written = sink_->append(first);
            started_ = true;
        }
        if (!written) error_ = written.error();
    }
    pending_.clear();
}

std::optional<std::string> FlightRecorder::take_failure() {
    if (!error_ || error_taken_) return std::nullopt;
    error_taken_ = true;
    return error_;
}

Status FlightRecorder::finish() {
    flush();
    // What was written is kept, after a failure too.
    if (started_) {
        const Status kept = sink_->finish();
        started_ = false;
        if (!kept && !error_) error_ = kept.error();
    }
    if (error_) return std::unexpected(record_error(*error_));
    return {};
}

}  // namespace vh
