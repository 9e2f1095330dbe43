#pragma once

#include <string>
#include <vector>

#include "app/flight_recorder.hpp"
#include "core/result.hpp"

namespace vh {

// The flight record of --record at `path`, checked now so that a path that
// cannot be written stops the program at start-up, before the window
// opens: "Erro ao gravar <path>: <reason>". A symbolic link, a folder, a
// device, a pipe, a socket or "-" is refused; so is an existing file unless
// `replace` (--force), and always one of `inputs` (the archive, the route).
//
// The file lives under its own name from the first row on: the header and
// the first rows go to a temporary file beside the target, which is put on
// the disk and renamed into place at once (over an existing file only with
// --force). Every row says the flight is flown on `origin`. Later rows are appended as they come; once written they are the
// system's, so a kill loses only what the recorder had not handed over. A
// write that fails is cut back to whole rows. At the end the file is put
// on the disk.
TextResult<FlightRecorder> open_flight_record(const std::string& path, const std::vector<std::string>& inputs,
                                              const FlightRecordOrigin& origin, bool replace = false);

}  // namespace vh
