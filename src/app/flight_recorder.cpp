#include "app/flight_recorder.hpp"

#include <utility>

#include "training/flight_record.hpp"

namespace vh {
namespace {

constexpr float kFlushInterval = 1.0f;      // seconds of flight
constexpr std::size_t kFlushSize = 1 << 16;  // bytes, for flights faster than the clock

std::string record_error(const std::string& error) { return "Erro ao gravar " + error; }

}  // namespace

TextResult<FlightRecorder> FlightRecorder::open(const std::string& path, const std::vector<std::string>& inputs,
                                                bool replace) {
    // Other programs read "-" as standard output; a record is a file.
    if (path == "-") {
        return std::unexpected(
            record_error("-: the record is written to a file, not to standard output (./- names a file called -)"));
    }
    WritePolicy policy{.replace = replace, .inputs = {}, .replace_hint = " (add --force to replace it)"};
    for (const std::string& input : inputs) {
        if (auto identity = identity_of(input)) policy.inputs.push_back(*identity);
    }
    VH_TRY_WITH(check_can_create(path, policy), record_error);
    return FlightRecorder(path, std::move(policy));
}

FlightRecorder::FlightRecorder(std::string path, WritePolicy policy)
    : path_(std::move(path)), policy_(std::move(policy)) {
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
    // The first row makes the file at once.
    if (!file_ || time - flushed_at_ >= kFlushInterval || time < flushed_at_ || pending_.size() >= kFlushSize) {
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
    if (!error_ && (file_ || !pending_.empty())) {
        const auto written = [&]() -> WriteStatus {
            if (file_) return file_->write(pending_);
            // The header and the first rows, under the record's name before
            // anything else is written.
            SafeFile file = VH_TRY(SafeFile::create(path_, policy_));
            VH_TRY(file.write(kFlightRecordHeader));
            VH_TRY(file.write(std::string_view("\n")));
            VH_TRY(file.write(pending_));
            VH_TRY(file.publish());
            file_ = std::move(file);
            return {};
        }();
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
    if (file_) {
        const WriteStatus committed = file_->commit();
        file_.reset();
        if (!committed && !error_) error_ = committed.error();
    }
    if (error_) return std::unexpected(record_error(*error_));
    return {};
}

}  // namespace vh
