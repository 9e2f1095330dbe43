/*
 * Opens a flight recorder over a sink that makes its file late. The path is checked up front, then
 * the first append creates, fills and publishes the file, later appends write straight to it, and
 * finish commits it.
 */
#include "desktop/record_file.hpp"

#include <optional>
#include <utility>

#include "core/safe_write.hpp"

namespace vh {
namespace {

std::string record_error(const std::string& error) { return "Erro ao gravar " + error; }

// The record's file, made by the first rows.
class RecordFile final : public RecordSink {
public:
    RecordFile(std::string path, WritePolicy policy) : path_(std::move(path)), policy_(std::move(policy)) {}

    // file_ is set only once create, write and publish have all succeeded, so after a failure on
    // the first rows the next append starts again with a new file.
    Status append(std::string_view rows) override {
        if (file_) return file_->write(rows);
        SafeFile file = VH_TRY(SafeFile::create(path_, policy_));
        VH_TRY(file.write(rows));
        VH_TRY(file.publish());
        file_ = std::move(file);
        return {};
    }

    Status finish() override {
        if (!file_) return {};
        // The result is kept before the reset, so the file is let go even when the commit fails.
        const WriteStatus committed = file_->commit();
        file_.reset();
        VH_TRY(committed);
        return {};
    }

private:
    std::string path_;
    WritePolicy policy_;
    std::optional<SafeFile> file_;
};

}  // namespace

TextResult<FlightRecorder> open_flight_record(const std::string& path, const std::vector<std::string>& inputs,
                                              const FlightRecordOrigin& origin, bool replace) {
    // Other programs read "-" as standard output; a record is a file.
    if (path == "-") {
        return std::unexpected(
            record_error("-: the record is written to a file, not to standard output (./- names a file called -)"));
    }
    WritePolicy policy{.replace = replace, .inputs = {}, .replace_hint = " (add --force to replace it)"};
    for (const std::string& input : inputs) {
        // An input whose identity cannot be had is left out instead of failing the call.
        if (auto identity = identity_of(input)) policy.inputs.push_back(*identity);
    }
    VH_TRY_WITH(check_can_create(path, policy), record_error);
    return FlightRecorder(std::make_unique<RecordFile>(path, std::move(policy)), origin);
}

}  // namespace vh
